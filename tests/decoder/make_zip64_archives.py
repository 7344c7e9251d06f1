#!/usr/bin/env python3
"""Writes the archives of the zip64 and large-offset tests into the folder given:
archives as Python's zipfile and Info-ZIP zip really write them, made at test time
so that nothing large is kept in the repository. Prints one name per line."""
import os
import struct
import subprocess
import sys
import zipfile

out = sys.argv[1]
big = len(sys.argv) > 2 and sys.argv[2] == "big"  # only the archive of one entry over 4 GiB
os.makedirs(out, exist_ok=True)
os.chdir(out)

if big:
    # One entry of more than 4 GiB (zeros, deflated), zip64 sizes in both headers.
    with zipfile.ZipFile("big.zip", "w", compression=zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        with z.open("big.bin", "w", force_zip64=True) as w:
            block = bytes(64 << 20)
            for _ in range(64):
                w.write(block)
            w.write(b"end")
    print("big.zip")
    sys.exit(0)

text = b"".join(b"line %d of a text that deflates well\n" % i for i in range(3000))
binary = bytes((i * 7919 + (i >> 5)) & 0xFF for i in range(70000))
with open("a.txt", "wb") as f:
    f.write(text)
with open("b.bin", "wb") as f:
    f.write(binary)


def emit(name):
    print(name)


# Python's zipfile with zip64 records and extra fields forced on small entries.
with zipfile.ZipFile("force_zip64.zip", "w") as z:
    for name, data, method in [("t/a.txt", text, zipfile.ZIP_DEFLATED), ("b.bin", binary, zipfile.ZIP_STORED),
                               ("empty", b"", zipfile.ZIP_DEFLATED)]:
        info = zipfile.ZipInfo(name, date_time=(2024, 5, 7, 13, 45, 8))
        info.compress_type = method
        with z.open(info, "w", force_zip64=True) as w:
            w.write(data)
emit("force_zip64.zip")

# 70,000 entries: more than the end record's 16-bit count holds.
with zipfile.ZipFile("many.zip", "w") as z:
    for i in range(70000):
        z.writestr("d%d/f%d" % (i % 7, i), b"%d" % i)
emit("many.zip")

# Info-ZIP zip writing to a pipe (sizes after the data, zip64 local extra fields),
# and with zip64 forced.
subprocess.run("echo hi | zip -q > pipe.zip", shell=True, check=True)
emit("pipe.zip")
subprocess.run("zip -q - a.txt b.bin | cat > pipe-files.zip", shell=True, check=True)
emit("pipe-files.zip")
subprocess.run(["zip", "-q", "-fz", "fz.zip", "a.txt", "b.bin"], check=True)
emit("fz.zip")

# Prefixed data before the archive (a self-extractor's program), offsets unadjusted.
subprocess.run(["zip", "-q", "plain.zip", "a.txt", "b.bin"], check=True)
with open("plain.zip", "rb") as f:
    plain = f.read()
with open("prefixed.zip", "wb") as f:
    f.write(b"MZ" + bytes(4998) + plain)
emit("prefixed.zip")
with open("force_zip64.zip", "rb") as f:
    z64 = f.read()
with open("prefixed-zip64.zip", "wb") as f:
    f.write(b"#!/bin/sh\nexit 0\n" + bytes(3000) + z64)
emit("prefixed-zip64.zip")


def shift_offsets(path, prefix):
    """Adds prefix to the directory offset and to every local header offset."""
    with open(path, "r+b") as f:
        f.seek(0, 2)
        length = f.tell()
        f.seek(length - 22)
        _, _, _, _, count, _, offset, _ = struct.unpack("<IHHHHIIH", f.read(22))
        f.seek(length - 22 + 16)
        f.write(struct.pack("<I", offset + prefix))
        at = offset + prefix
        for _ in range(count):
            f.seek(at)
            header = f.read(46)
            name_len, extra_len, comment_len = struct.unpack("<HHH", header[28:34])
            (local,) = struct.unpack("<I", header[42:46])
            f.seek(at + 42)
            f.write(struct.pack("<I", local + prefix))
            at += 46 + name_len + extra_len + comment_len


# Local headers past 2 GiB: a sparse hole before the archive, offsets adjusted as
# `zip -A` adjusts a self-extractor's.
hole = 2500 << 20
with open("offset2g.zip", "wb") as f:
    f.truncate(hole)
    f.seek(hole)
    f.write(plain)
shift_offsets("offset2g.zip", hole)
emit("offset2g.zip")

