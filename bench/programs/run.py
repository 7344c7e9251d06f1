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
  million   1,000,000 empty files written by Python's zipfile (test, list and
            info, the element's listing, with memory per entry)
  million2  the same with 2,000,000 (only with --only)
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
        "million": (million_archive(1000000), None),
        "million2": (million_archive(2000000), None),
        "small": (small_zip, small_stage),
        "tree": (tree_zip, tree_stage),
        "stored": (stored_zip, tree_stage),
        "big": (big_zip, big_stage),
    }


def million_archive(count):
    """The name of an archive of `count` empty files in folders of a thousand,
    written by Python's zipfile when first asked for (make_million)."""
    return os.path.join(WORK, "entries-%d.zip" % count)


def make_million(archive, count):
    if os.path.exists(archive):
        return
    print("building %s (%d empty files, Python's zipfile) ..." % (archive, count), flush=True)
    import zipfile
    with zipfile.ZipFile(archive + ".part", "w") as z:
        for i in range(count):
            z.writestr("d%04d/f%07d.txt" % (i // 1000, i), b"")
    os.rename(archive + ".part", archive)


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
        if name.startswith("million"):
            count = 2000000 if name == "million2" else 1000000
            make_million(archive, count)
            print("\n== %s: %s (%d entries, %.1f MB)" % (name, archive, count, os.path.getsize(archive) / 1e6))
            many_entries(ours, archive, count, args.runs)
            continue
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
            show_rows(rows, args.runs)


def show_rows(rows, runs, entries=None, base_rss=0):
    """Times each row's command; prints seconds, peak memory and the ratio to the
    fastest peer (rows whose third field is False), and with `entries` the memory
    per entry above `base_rss` (KB: the same program on a tiny archive)."""
    results = [(label, measure(argv, runs, folder), peer) for label, argv, folder, peer in rows]
    peers = [r[1] for r in results if r[2] is False and r[1]]
    best = min(p[0] for p in peers) if peers else None
    least_rss = min(p[1] for p in peers) if peers else None
    for label, result, peer in results:
        if result is None:
            print("  %-28s %10s" % (label, "failed"))
            continue
        seconds, rss = result
        ratio = "  %5.2fx" % (seconds / best) if best else ""
        memory = "  memory %5.1fx" % (rss / least_rss) if least_rss and peer is not None else ""
        per_entry = ""
        if entries and peer is not False:
            per_entry = "  %5.0f B/entry" % (max(rss - base_rss, 0) * 1024 / entries)
        print("  %-28s %8.3f s  %8.1f MB RSS%s%s%s" % (label, seconds, rss / 1024, ratio, memory, per_entry))


def tiny_archive():
    path = os.path.join(WORK, "tiny.zip")
    if not os.path.exists(path):
        import zipfile
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("a.txt", b"a")
    return path


def many_entries(ours, archive, count, runs):
    """test, list and info of an archive of many empty entries beside unzip's, with
    the memory each holds per entry (above what it holds for a one-entry archive)."""
    tiny = tiny_archive()
    for work, peer_rows in (
        ("test", [("unzip -tqq", ["unzip", "-tqq", archive], None, False)]),
        ("list", [("unzip -l", ["unzip", "-l", archive], None, False),
                  ("zipinfo", ["zipinfo", archive], None, False)]),
        ("info", [("unzip -l", ["unzip", "-l", archive], None, False)]),
    ):
        print("  -- %s" % work)
        rows = []
        base = {}
        for label, program in ours:
            base_result = measure([program, work, tiny], 1)
            base[label] = base_result[1] if base_result else 0
            rows.append(("%s %s" % (label, work), [program, work, archive], None, True))
        rows += peer_rows
        # one base for the printout: the first quillon's (they are alike)
        show_rows(rows, runs, entries=count, base_rss=base[ours[0][0]])


if __name__ == "__main__":
    main()
