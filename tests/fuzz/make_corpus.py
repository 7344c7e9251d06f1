#!/usr/bin/env python3
"""Writes the fuzz seed corpus (tests/fuzz/corpus/): small archives, each showing
one shape the decoder must handle. Raw deflate comes from zlib, bzip2, LZMA and
xz from Python's modules, Zstandard from the zstd program and deflate64 from 7z
(when installed); the archive records are written field by field so that flags
and descriptors are exact.

usage: make_corpus.py [OUTPUT_FOLDER]   (default: the corpus folder beside this script)
"""
import bz2
import io
import lzma
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

DOS_TIME = 0x6000  # 12:00:00
DOS_DATE = 0x5A8C  # 2025-04-12

TEXT = (b"The quick brown fox jumps over the lazy dog. "
        b"Pack my box with five dozen liquor jugs.\n") * 3
LINES = b"".join(b"line %03d: alpha beta gamma delta\n" % i for i in range(24))


def raw_deflate(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY, sync_at=None):
    """Raw deflate (no zlib header). sync_at splits the input with a sync flush,
    which puts an empty stored block between the two halves."""
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    if sync_at is None:
        return c.compress(data) + c.flush()
    return c.compress(data[:sync_at]) + c.flush(zlib.Z_SYNC_FLUSH) + c.compress(data[sync_at:]) + c.flush()


def block_type(stream):
    return (stream[0] >> 1) & 3


class Entry:
    def __init__(self, name, plain, method=0, data=None, flags=0, descriptor=None, extra=b"", comment=b"",
                 crc=None):
        self.name = name.encode() if isinstance(name, str) else name
        self.plain = plain
        self.method = method
        self.data = plain if data is None else data
        self.flags = flags | (8 if descriptor else 0)
        self.descriptor = descriptor  # None, "sig" or "nosig"
        self.extra = extra
        self.comment = comment
        self.crc = zlib.crc32(plain) if crc is None else crc


def build(entries, comment=b""):
    out = bytearray()
    central = bytearray()
    for e in entries:
        offset = len(out)
        deferred = e.descriptor is not None
        crc, csize, usize = (0, 0, 0) if deferred else (e.crc, len(e.data), len(e.plain))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e.flags, e.method, DOS_TIME, DOS_DATE, crc, csize, usize,
                           len(e.name), len(e.extra))
        out += e.name + e.extra + e.data
        if e.descriptor == "sig":
            out += struct.pack("<IIII", 0x08074B50, e.crc, len(e.data), len(e.plain))
        elif e.descriptor == "nosig":
            out += struct.pack("<III", e.crc, len(e.data), len(e.plain))
        external = 0x10 if e.name.endswith(b"/") else 0x20
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, e.flags, e.method, DOS_TIME, DOS_DATE, e.crc,
                               len(e.data), len(e.plain), len(e.name), len(e.extra), len(e.comment), 0, 0, external,
                               offset)
        central += e.name + e.extra + e.comment
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(out), len(comment))
    return bytes(out + central + end + comment)


def deflated(name, plain, **kw):
    return Entry(name, plain, method=8, data=raw_deflate(plain, **kw))


def quoted_overlap(entries=4, payload=65536):
    """Entries whose deflate data each begin with a stored block quoting the next
    entry's local header, so that every stream runs on through the rest to one
    shared stream of zeros. The local headers hold the true sizes; the central
    directory says 0 for every compressed size, so that its ranges lie apart."""
    plain = bytes(payload)
    data = raw_deflate(plain, level=9)
    records = []
    for i in reversed(range(entries)):
        name = b"q%d" % i
        crc = zlib.crc32(plain)
        header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, DOS_TIME, DOS_DATE, crc, len(data), len(plain),
                             len(name), 0) + name
        records.insert(0, (name, crc, len(plain)))
        # the previous entry quotes this header in a stored block, then runs on into this entry's data
        data = struct.pack("<BHH", 0, len(header), len(header) ^ 0xFFFF) + header + data
        plain = header + plain
    out = data[5:]  # the first entry's header and everything after it
    central = bytearray()
    offset = 0
    for name, crc, size in records:
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, DOS_TIME, DOS_DATE, crc, 0, size,
                               len(name), 0, 0, 0, 0, 0x20, offset)
        central += name
        offset += 30 + len(name) + 5
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, len(central), len(out), 0)
    return out + bytes(central) + end


def count_zero():
    """An end record counting 0 entries in a directory of 0 bytes, whose offset
    still points at the three central headers before it."""
    archive = bytearray(build([Entry("a.txt", b"a\n"), Entry("b.txt", b"bb\n"), deflated("c.txt", TEXT)]))
    struct.pack_into("<HHI", archive, len(archive) - 22 + 8, 0, 0, 0)
    return bytes(archive)


def seeds():
    fixed = raw_deflate(TEXT, strategy=zlib.Z_FIXED)
    assert block_type(fixed) == 1
    dynamic = raw_deflate(LINES, level=9)
    assert block_type(dynamic) == 2
    stored_blocks = raw_deflate(TEXT, level=0)
    assert block_type(stored_blocks) == 0
    # unix time extra field ("UT"), as Info-ZIP zip writes it
    ut_extra = struct.pack("<HHBI", 0x5455, 5, 1, 1744459200)
    return {
        "stored.zip": build([Entry("readme.txt", b"Hello, stored world!\n"),
                             Entry("empty.txt", b"")]),
        "deflate-fixed.zip": build([Entry("fox.txt", TEXT, method=8, data=fixed)]),
        "deflate-dynamic.zip": build([Entry("lines.txt", LINES, method=8, data=dynamic, extra=ut_extra)]),
        "deflate-stored-blocks.zip": build([Entry("fox.txt", TEXT, method=8, data=stored_blocks)]),
        "deflate-sync-flush.zip": build([deflated("split.txt", LINES, sync_at=300)]),
        "deflate-empty.zip": build([deflated("nothing.txt", b"")]),
        "descriptor-signature.zip": build([Entry("a.txt", TEXT, method=8, data=fixed, descriptor="sig"),
                                           Entry("b.txt", b"stored after a descriptor\n")]),
        "descriptor-no-signature.zip": build([Entry("a.txt", LINES, method=8, data=dynamic, descriptor="nosig"),
                                              Entry("b.txt", b"stored after a descriptor\n")]),
        "descriptor-stored.zip": build([Entry("stored.txt", b"stored, sizes after the data\n", descriptor="sig")]),
        "comment.zip": build([Entry("note.txt", b"see the comments\n", comment=b"entry comment")],
                             comment=b"archive comment with PK inside"),
        "folders.zip": build([Entry("docs/", b""),
                              Entry("docs/img/", b""),
                              Entry("docs/img/dot.txt", b".\n"),
                              deflated("docs/guide.txt", TEXT),
                              Entry("top.txt", b"top\n")]),
        "no-entries.zip": build([], comment=b"nothing here"),
        "quoted-overlap.zip": quoted_overlap(),
        "count-zero.zip": count_zero(),
        "refused.zip": build([Entry("wavpack.bin", b"x", method=97),
                              Entry("locked.txt", b"secret", flags=1),
                              Entry("bad-crc.txt", b"crc does not match", crc=0x12345678)]),
    }


def zip64_seeds():
    """Zip64 as real writers make it: Python's zipfile with force_zip64 (zip64 extra
    fields in local and central headers, 0xFFFFFFFF size markers), the same with
    a data descriptor (written to an unseekable stream), and Info-ZIP zip -fz (zip64
    end record and locator), of a folder and from a pipe when zip is installed."""
    seeds = {}
    for name, seekable in (("zip64-python.zip", True), ("zip64-python-descriptor.zip", False)):
        buf = io.BytesIO()

        class Unseekable(io.RawIOBase):
            def writable(self):
                return True

            def write(self, b):
                return buf.write(b)

        with zipfile.ZipFile(buf if seekable else Unseekable(), "w") as z:
            for entry, data, method in (("a.txt", TEXT, zipfile.ZIP_DEFLATED),
                                        ("sub/b.bin", bytes(range(64)), zipfile.ZIP_STORED)):
                info = zipfile.ZipInfo(entry, date_time=(2025, 4, 12, 12, 0, 0))
                info.compress_type = method
                with z.open(info, "w", force_zip64=True) as f:
                    f.write(data)
        seeds[name] = buf.getvalue()
    if shutil.which("zip"):
        with tempfile.TemporaryDirectory() as stage:
            os.makedirs(os.path.join(stage, "sub"))
            for entry, data in (("one.txt", TEXT), ("sub/two.txt", LINES)):
                with open(os.path.join(stage, entry), "wb") as f:
                    f.write(data)
                os.utime(os.path.join(stage, entry), (1744459200, 1744459200))
            env = dict(os.environ, TZ="UTC")
            subprocess.run(["zip", "-q", "-X", "-fz", "-r", "../fz.zip", "."], cwd=stage, check=True, env=env)
            with open(os.path.join(stage, "..", "fz.zip"), "rb") as f:
                seeds["zip64-zip-fz.zip"] = f.read()
            os.remove(os.path.join(stage, "..", "fz.zip"))
            # standard input as the entry; the output is a file (zip writes a broken
            # archive into an unseekable pipe with -fz, which no reader takes)
            out = os.path.join(stage, "pipe.zip")
            with open(out, "wb") as f:
                subprocess.run(["zip", "-q", "-X", "-fz"], input=b"hello zip64 from a pipe\n", stdout=f, check=True,
                               env=env)
            with open(out, "rb") as f:
                seeds["zip64-zip-pipe.zip"] = f.read()
    return seeds


def method_seeds():
    """An entry of each method that a library decodes, and deflate64 as 7-Zip writes
    it; zstd and deflate64 only where their programs are installed."""
    props = lzma._encode_filter_properties({"id": lzma.FILTER_LZMA1, "preset": 6, "dict_size": 1 << 16})
    raw = lzma.compress(LINES, format=lzma.FORMAT_RAW, filters=[{"id": lzma.FILTER_LZMA1, "preset": 6,
                                                                 "dict_size": 1 << 16}])
    seeds = {
        "method-bzip2.zip": build([Entry("lines.txt", LINES, method=12, data=bz2.compress(LINES, 1))]),
        # the LZMA SDK version, the properties' size, the properties; bit 1: an end marker closes the data
        "method-lzma.zip": build([Entry("lines.txt", LINES, method=14, flags=2,
                                        data=struct.pack("<BBH", 9, 20, len(props)) + props + raw)]),
        "method-xz.zip": build([Entry("lines.txt", LINES, method=95,
                                      data=lzma.compress(LINES, format=lzma.FORMAT_XZ, preset=1))]),
    }
    if shutil.which("zstd"):
        frame = subprocess.run(["zstd", "-q", "-c", "-3"], input=LINES, stdout=subprocess.PIPE, check=True).stdout
        seeds["method-zstd.zip"] = build([Entry("lines.txt", LINES, method=93, data=frame),
                                          Entry("old.txt", LINES, method=20, data=frame)])
    if shutil.which("7z"):
        with tempfile.TemporaryDirectory() as stage:
            with open(os.path.join(stage, "lines.txt"), "wb") as f:
                f.write(LINES * 40)
            os.utime(os.path.join(stage, "lines.txt"), (1744459200, 1744459200))
            subprocess.run(["7z", "a", "-tzip", "-mm=Deflate64", "-mtc=off", "d64.zip", "lines.txt"], cwd=stage,
                           check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, TZ="UTC"))
            with open(os.path.join(stage, "d64.zip"), "rb") as f:
                seeds["method-deflate64.zip"] = f.read()
    return seeds


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted({**seeds(), **zip64_seeds(), **method_seeds()}.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print("%-30s %5d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
