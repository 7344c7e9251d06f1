#!/usr/bin/env python3
"""Per compression method: `quillon test` and `quillon extract` beside `7z t` /
`7z x` and bsdtar (`bsdtar -xOf` to /dev/null as its test, `bsdtar -xf`) on one
archive of the same corpus, in one sitting. Medians of several runs; ratio =
quillon's time / the fastest peer's. A peer that cannot read a method is named
so in its row.

The corpus (about CORPUS_MB, default 40, MB: headers from /usr/include and shared
libraries from /usr/lib) and one archive per method are built at the first run
into WORK (default /tmp/quillon-methods) and kept there:
  deflate64, bzip2,        7z a -tzip -mm=Deflate64|BZip2|LZMA|PPMd
  lzma, ppmd
  xz, zstd                 tests/support/method_zip.py (Python's lzma; the zstd program)
Extraction goes to DEST (default /dev/shm, a tmpfs, where it exists); quillon's
extraction is compared with the corpus once.

usage: bench/methods/run.py [--quillon PATH] [--runs N] [--only METHOD,...]
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
WORK = os.environ.get("WORK", "/tmp/quillon-methods")
DEST = os.environ.get("DEST", "/dev/shm" if os.path.isdir("/dev/shm") else "/tmp")
CORPUS_MB = int(os.environ.get("CORPUS_MB", "40"))

SEVEN_ZIP = ["7z", "a", "-tzip", "-bd"]
METHOD_ZIP = [sys.executable, os.path.join(ROOT, "tests", "support", "method_zip.py")]
# name: the command that writes the archive (its path appended) from the corpus folder
WRITERS = {
    "deflate64": (SEVEN_ZIP + ["-mm=Deflate64"], ["usr"]),
    "bzip2": (SEVEN_ZIP + ["-mm=BZip2"], ["usr"]),
    "lzma": (SEVEN_ZIP + ["-mm=LZMA"], ["usr"]),
    "ppmd": (SEVEN_ZIP + ["-mm=PPMd"], ["usr"]),
    "xz": (METHOD_ZIP + ["xz"], None),
    "zstd": (METHOD_ZIP + ["zstd"], None),
}


def pick_files(roots, budget, max_size=4 << 20):
    """Regular readable files below `roots`, in a fixed order, up to `budget` bytes."""
    total = 0
    for root in roots:
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.islink(path) or not os.path.isfile(path) or not os.access(path, os.R_OK):
                    continue
                size = os.path.getsize(path)
                if size > max_size:
                    continue
                yield path
                total += size
                if total >= budget:
                    return


def build_corpus(stage):
    if os.path.isdir(stage):
        return
    print("building the corpus in %s (about %d MB) ..." % (stage, CORPUS_MB), flush=True)
    tmp = stage + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    half = (CORPUS_MB << 20) // 2
    text = pick_files(["/usr/include"], half)
    binary = pick_files(["/usr/lib/x86_64-linux-gnu", "/usr/lib"], half)
    for path in list(text) + [p for p in binary if p.endswith(".so") or ".so." in p]:
        target = os.path.join(tmp, path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
    os.rename(tmp, stage)


def build_archive(method, stage):
    archive = os.path.join(WORK, method + ".zip")
    if not os.path.exists(archive):
        print("writing %s ..." % archive, flush=True)
        command, operands = WRITERS[method]
        tmp = archive + ".tmp.zip"
        if os.path.exists(tmp):
            os.remove(tmp)
        argv = command + [tmp] + (operands if operands is not None else ["."])
        subprocess.run(argv, cwd=stage, check=True, stdout=subprocess.DEVNULL)
        os.rename(tmp, archive)
    return archive


def run_once(argv):
    start = time.perf_counter()
    proc = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start if proc.returncode == 0 else None


def measure(argv, runs, dest):
    """Median seconds of `runs` runs, each into a fresh `dest` when given; None when
    a run fails."""
    times = []
    for _ in range(runs):
        if dest:
            shutil.rmtree(dest, ignore_errors=True)
            os.makedirs(dest)
        seconds = run_once(argv)
        if seconds is None:
            return None
        times.append(seconds)
    return statistics.median(times)


def same_tree(a, b):
    """Whether the folders hold the same files with the same bytes."""
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    return not mismatch and not errors and all(same_tree(os.path.join(a, d), os.path.join(b, d))
                                                for d in cmp.common_dirs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quillon", default=os.path.join(ROOT, "build", "bin", "quillon"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", default=",".join(WRITERS))
    args = parser.parse_args()
    quillon = os.path.abspath(args.quillon)
    if not os.access(quillon, os.X_OK):
        sys.exit("no quillon at %s (build it, or pass --quillon)" % quillon)
    methods = args.only.split(",")
    unknown = [m for m in methods if m not in WRITERS]
    if unknown:
        sys.exit("unknown methods: %s (known: %s)" % (", ".join(unknown), ", ".join(WRITERS)))

    os.makedirs(WORK, exist_ok=True)
    stage = os.path.join(WORK, "corpus")
    build_corpus(stage)
    archives = {m: build_archive(m, stage) for m in methods}
    dest = os.path.join(DEST, "quillon-methods-out")
    corpus_mb = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(stage) for f in fs) / 1e6
    print("corpus %.1f MB; medians of %d runs; ratio = quillon / fastest peer (below 1: faster); "
          "extraction into %s" % (corpus_mb, args.runs, DEST))
    print("%-10s %8s  %-8s %9s %9s %9s %7s" % ("method", "zip MB", "work", "quillon", "7z", "bsdtar", "ratio"))
    for method in methods:
        archive = archives[method]
        size = os.path.getsize(archive) / 1e6
        # quillon's extraction, checked once against the corpus before it is timed
        shutil.rmtree(dest, ignore_errors=True)
        subprocess.run([quillon, "extract", "-q", archive, dest], check=True)
        if not same_tree(stage, dest):
            sys.exit("quillon extracted %s to other files than the corpus" % archive)
        rows = {
            "test": [
                [quillon, "test", "-q", archive],
                ["7z", "t", archive],
                ["sh", "-c", 'bsdtar -xOf "$0" >/dev/null', archive],
            ],
            "extract": [
                [quillon, "extract", "-q", archive, dest],
                ["7z", "x", "-y", "-o" + dest, archive],
                ["bsdtar", "-xf", archive, "-C", dest],
            ],
        }
        for work, commands in rows.items():
            folder = dest if work == "extract" else None
            ours, *peers = [measure(argv, args.runs, folder) for argv in commands]
            readable = [s for s in peers if s is not None]
            ratio = "%6.2fx" % (ours / min(readable)) if ours is not None and readable else "   n/a"
            cells = ["%8.3fs" % s if s is not None else "cannot" for s in [ours] + peers]
            print("%-10s %8.1f  %-8s %9s %9s %9s %7s" % (method, size, work, *cells, ratio), flush=True)
    shutil.rmtree(dest, ignore_errors=True)
    print("(cannot: the program failed on that archive, i.e. it does not read the method)")


if __name__ == "__main__":
    main()
