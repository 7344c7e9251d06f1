"""Makes the same small source tree into archives with Info-ZIP zip, Python's
zipfile and 7-Zip, and describes each archive's file entries as an independent
reader (zipfile) sees them.

usage: make_peer_archives.py OUTDIR
Writes OUTDIR/src/ (the tree) and, per variant whose tool is installed,
OUTDIR/<variant>.zip and OUTDIR/<variant>.manifest: one line per file entry in
central directory order, tab-separated: name ('\\' separators), uncompressed size,
compressed size, method, year, month, day, hour, minute, second.
"""
import io
import os
import random
import shutil
import subprocess
import sys
import time
import zipfile

FILES = {
    "a/b/c.txt": b"hello from c\n" * 50,
    "a/d.txt": b"d\n",
    "e.txt": b"the letter e, on its own line\r\n",
    "empty.dat": b"",
    "bin/random.bin": random.Random(7).randbytes(100_000),  # several output windows, incompressible
    "bin/zeros.bin": bytes(200_000),
    "only/folders/deep/x.txt": b"deep\n",
    "sp ace/name with spaces.txt": b"spaces\n",
}
EMPTY_FOLDERS = ["emptydir"]


def make_tree(src):
    if os.path.isdir(src):
        shutil.rmtree(src)
    stamp = time.mktime((2024, 5, 7, 13, 45, 8, 0, 0, -1))
    for i, (name, data) in enumerate(sorted(FILES.items())):
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (stamp + 86400 * i + 2 * i, stamp + 86400 * i + 2 * i))
    for name in EMPTY_FOLDERS:
        os.makedirs(os.path.join(src, name), exist_ok=True)


def tree_paths(src):
    """Folders and files below src, each folder before its contents."""
    out = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src)
        if rel != ".":
            out.append((rel.replace(os.sep, "/") + "/", root))
        for name in sorted(files):
            out.append(((os.path.join(rel, name) if rel != "." else name).replace(os.sep, "/"),
                        os.path.join(root, name)))
    return out


class Unseekable(io.RawIOBase):
    """A write-only stream without seek: zipfile then writes data descriptors."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def python_zip(src, target, method, unseekable=False):
    with open(target, "wb") as raw:
        out = Unseekable(raw) if unseekable else raw
        with zipfile.ZipFile(out, "w", compression=method) as zf:
            for arcname, path in tree_paths(src):
                zf.write(path, arcname)


def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, shell=isinstance(cmd, str))


def write_manifest(archive, manifest):
    with zipfile.ZipFile(archive) as zf, open(manifest, "w", newline="\n") as m:
        for info in zf.infolist():
            if info.filename.endswith("/"):
                continue
            fields = [info.filename.replace("/", "\\"), info.file_size, info.compress_size, info.compress_type]
            fields += list(info.date_time)
            m.write("\t".join(str(f) for f in fields) + "\n")


def main():
    out = os.path.abspath(sys.argv[1])
    src = os.path.join(out, "src")
    os.makedirs(out, exist_ok=True)
    make_tree(src)
    variants = {
        "infozip_stored": ("zip", lambda t: run(["zip", "-q", "-r", "-0", t, "."], src)),
        "infozip_deflated": ("zip", lambda t: run(["zip", "-q", "-r", "-9", t, "."], src)),
        "infozip_streamed": ("zip", lambda t: run("zip -q -r - . > '%s'" % t, src)),
        "python_stored": ("python3", lambda t: python_zip(src, t, zipfile.ZIP_STORED)),
        "python_deflated": ("python3", lambda t: python_zip(src, t, zipfile.ZIP_DEFLATED)),
        "python_unseekable": ("python3", lambda t: python_zip(src, t, zipfile.ZIP_STORED, True)),
        "sevenzip_stored": ("7z", lambda t: run("7z a -tzip -mx=0 '%s' * >/dev/null" % t, src)),
        "sevenzip_deflated": ("7z", lambda t: run("7z a -tzip -mx=5 '%s' * >/dev/null" % t, src)),
    }
    for variant, (tool, make) in variants.items():
        archive = os.path.join(out, variant + ".zip")
        manifest = os.path.join(out, variant + ".manifest")
        for stale in (archive, manifest):
            if os.path.exists(stale):
                os.remove(stale)
        if shutil.which(tool) is None:
            continue
        make(archive)
        write_manifest(archive, manifest)


if __name__ == "__main__":
    main()
