#!/usr/bin/env python3
"""Writes a ZIP archive of xz (95) or Zstandard (93) entries, which neither 7-Zip
nor Python's zipfile write: the data are compressed by Python's lzma module (an .xz
stream) or by the zstd program (a Zstandard frame), and stored under the method's
number with their CRC-32 and sizes. Folders become folder entries.

    method_zip.py xz|zstd ARCHIVE FOLDER
"""
import lzma
import os
import struct
import subprocess
import sys
import zlib

METHODS = {"xz": 95, "zstd": 93}
DOS_DATE = (2024 - 1980) << 9 | 2 << 5 | 29  # 2024-02-29
DOS_TIME = 13 << 11 | 5 << 5 | 4  # 13:05:08


def compress(kind, data):
    if kind == "xz":
        return lzma.compress(data, format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC64)
    return subprocess.run(["zstd", "-q", "-c", "--content-size"], input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def entries(folder):
    """(name, bytes or None for a folder) in a fixed order."""
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(root, folder)
        if rel != ".":
            yield rel.replace(os.sep, "/") + "/", None
        for name in sorted(files):
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                yield os.path.relpath(path, folder).replace(os.sep, "/"), f.read()


def main():
    kind, archive, folder = sys.argv[1:]
    out = bytearray()
    central = bytearray()
    count = 0
    for name, data in entries(folder):
        raw = name.encode()
        if data is None:
            method, packed, crc, size = 0, b"", 0, 0
        else:
            method, packed, crc, size = METHODS[kind], compress(kind, data), zlib.crc32(data), len(data)
        # version needed: 6.3 for the newer methods, 2.0 for a folder
        needed = 63 if method else 20
        fields = struct.pack("<HHHHHIII", needed, 0, method, DOS_TIME, DOS_DATE, crc, len(packed), size)
        offset = len(out)
        out += b"PK\x03\x04" + fields + struct.pack("<HH", len(raw), 0) + raw + packed
        attributes = 0x10 if data is None else 0
        central += (b"PK\x01\x02" + struct.pack("<H", 63) + fields +
                    struct.pack("<HHHHHII", len(raw), 0, 0, 0, 0, attributes, offset) + raw)
        count += 1
    start = len(out)
    out += central
    out += b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(central), start, 0)
    with open(archive, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
