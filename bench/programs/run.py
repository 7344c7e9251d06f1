#!/usr/bin/env python3
"""Whole-program timings: `quillon test` and `quillon extract` beside `unzip`, `7z`
and `bsdtar` on the same archives, and `cp -r` of the same files (the file
system's own floor). Medians of several runs in one sitting; ratios to the
fastest peer.

The archives are built at the first run from files on this machine into
WORK (default /tmp/quillon-programs) and kept there:
  small     65,000 small files (up to 8 KB each) from /usr, zip -6
  tree      a tree of about TREE_MB (default 200) MB from /usr/lib and /usr/share, zip -6
  stored    the same tree, zip -0
  big       one text entry of about BIG_MB (default 100) MB, zip -6
Extraction goes to DEST (default /dev/shm, a tmpfs, where it exists).

usage: bench/programs/run.py [--quillon PATH] [--baseline PATH] [--runs N] [--only NAME,...]
  --baseline PATH   a second quillon (e.g. one built from an older commit), timed
                    in the same run and shown as "quillon (baseline)"
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

WORK = os.environ.get("WORK", "/tmp/quillon-programs")
DEST = os.environ.get("DEST", "/dev/shm" if os.path.isdir("/dev/shm") else "/tmp")
TREE_MB = int(os.environ.get("TREE_MB", "200"))
BIG_MB = int(os.environ.get("BIG_MB", "100"))
SMALL_FILES = 65000


def files_under(roots, max_size=None):
    for root in roots:
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                try:
                    size = os.path.getsize(path)
                except OSError:
                    continue
                if max_size is not None and size > max_size:
                    continue
                if not os.access(path, os.R_OK):
                    continue
                yield path, size


def stage_files(stage, picks):
    """Copies the picked files into `stage`, keeping their paths below /."""
    for path, _ in picks:
        target = os.path.join(stage, path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            shutil.copyfile(path, target)
        except OSError:
            pass


def zip_folder(stage, archive, level):
    subprocess.run(["zip", "-q", "-r", "-%d" % level, archive, "."], cwd=stage, check=True)


def build_archives():
    os.makedirs(WORK, exist_ok=True)
    small_stage = os.path.join(WORK, "small-files")
    small_zip = os.path.join(WORK, "small.zip")
    if not os.path.exists(small_zip):
        print("building %s (%d small files) ..." % (small_zip, SMALL_FILES), flush=True)
        picks = []
        for item in files_under(["/usr/share", "/usr/include", "/usr/lib"], max_size=8192):
            picks.append(item)
            if len(picks) >= SMALL_FILES:
                break
        shutil.rmtree(small_stage, ignore_errors=True)
        stage_files(small_stage, picks)
        zip_folder(small_stage, small_zip, 6)

    tree_stage = os.path.join(WORK, "tree-files")
    tree_zip = os.path.join(WORK, "tree.zip")
    stored_zip = os.path.join(WORK, "stored.zip")
    if not os.path.exists(tree_zip) or not os.path.exists(stored_zip):
        print("building %s and %s (about %d MB) ..." % (tree_zip, stored_zip, TREE_MB), flush=True)
        picks, total = [], 0
        for item in files_under(["/usr/lib", "/usr/share"], max_size=16 << 20):
            picks.append(item)
            total += item[1]
            if total >= TREE_MB << 20:
                break
        shutil.rmtree(tree_stage, ignore_errors=True)
        stage_files(tree_stage, picks)
        for archive, level in ((tree_zip, 6), (stored_zip, 0)):
            if os.path.exists(archive):
                os.remove(archive)
            zip_folder(tree_stage, archive, level)

    big_stage = os.path.join(WORK, "big-file")
    big_zip = os.path.join(WORK, "big.zip")
    if not os.path.exists(big_zip):
        print("building %s (one entry of about %d MB) ..." % (big_zip, BIG_MB), flush=True)
        shutil.rmtree(big_stage, ignore_errors=True)
        os.makedirs(big_stage)
        total = 0
        with open(os.path.join(big_stage, "big.txt"), "wb") as out:
            while total < BIG_MB << 20:
                for path, size in files_under(["/usr/include", "/usr/share/perl5", "/usr/lib/python3"]):
                    with open(path, "rb") as f:
                        out.write(f.read())
                    total += size
                    if total >= BIG_MB << 20:
                        break
        zip_folder(big_stage, big_zip, 6)
    return {
        "small": (small_zip, small_stage),
        "tree": (tree_zip, tree_stage),
        "stored": (stored_zip, tree_stage),
        "big": (big_zip, big_stage),
    }


TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def run_once(argv, cwd=None):
    """Wall seconds and peak resident memory (KB, 0 when unknown) of one run; None
    when it failed. The memory comes from /usr/bin/time where it is installed: a
    child of this script would report at least the script's own size."""
    report = os.path.join(WORK, "time.out")
    full = [TIME, "-f", "%M", "-o", report] + argv if TIME else argv
    start = time.perf_counter()
    proc = subprocess.run(full, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        return None
    rss = 0
    if TIME:
        with open(report) as f:
            rss = int(f.read().split()[-1])
    return seconds, rss


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def measure(argv, runs, dest=None):
    """Median seconds and the largest peak memory over `runs` runs, or None."""
    times, rss = [], 0
    for _ in range(runs):
        if dest:
            fresh(dest)
        r = run_once(argv)
        if r is None:
            return None
        times.append(r[0])
        rss = max(rss, r[1])
    if dest:
        shutil.rmtree(dest, ignore_errors=True)
    return statistics.median(times), rss


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--quillon", default=os.path.join(here, "..", "..", "build", "bin", "quillon"))
    parser.add_argument("--baseline")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", default="small,tree,stored,big")
    args = parser.parse_args()
    quillon = os.path.abspath(args.quillon)
    if not os.access(quillon, os.X_OK):
        sys.exit("no quillon at %s (build it, or pass --quillon)" % quillon)

    archives = build_archives()
    dest = os.path.join(DEST, "quillon-programs-out")
    print("medians of %d runs; ratio = time / fastest peer (below 1: faster); extraction into %s"
          % (args.runs, DEST))
    ours = [("quillon", quillon)]
    if args.baseline:
        ours.append(("quillon (baseline)", os.path.abspath(args.baseline)))
    for name in args.only.split(","):
        archive, stage = archives[name]
        size = os.path.getsize(archive) / 1e6
        print("\n== %s: %s (%.1f MB)" % (name, archive, size))
        for work in ("test", "extract"):
            rows = []
            if work == "test":
                for label, program in ours:
                    rows.append((label + " test", [program, "test", archive], None, True))
                rows.append(("unzip -tqq", ["unzip", "-tqq", archive], None, False))
                rows.append(("7z t", ["7z", "t", archive], None, False))
                rows.append(("bsdtar -xOf", ["sh", "-c", 'bsdtar -xOf "$0" > /dev/null', archive], None, False))
            else:
                for label, program in ours:
                    rows.append((label + " extract", [program, "extract", archive, dest], dest, True))
                rows.append(("unzip -o -qq", ["unzip", "-o", "-qq", archive, "-d", dest], dest, False))
                rows.append(("7z x", ["7z", "x", "-y", "-o" + dest, archive], dest, False))
                rows.append(("bsdtar -xf", ["bsdtar", "-xf", archive, "-C", dest], dest, False))
                rows.append(("cp -r (floor)", ["cp", "-r", stage, dest + "/copy"], dest, None))
            results = [(label, measure(argv, args.runs, folder), peer) for label, argv, folder, peer in rows]
            peers = [r[1][0] for r in results if r[2] is False and r[1]]
            best = min(peers) if peers else None
            for label, result, peer in results:
                if result is None:
                    print("  %-28s %10s" % (label, "failed"))
                    continue
                seconds, rss = result
                ratio = "  %5.2fx" % (seconds / best) if best else ""
                print("  %-28s %8.3f s  %8.1f MB RSS%s" % (label, seconds, rss / 1024, ratio))


if __name__ == "__main__":
    main()
