#!/usr/bin/python3
# Browsing a large archive in unzipview: how long a header click (sort by size) and
# a find (the last key typed) take until the list shows the result, beside the
# same work done by `unzip -Z -l | sort` and `unzip -Z1 | grep -i` in the same run,
# and the program's peak memory after both, against its peak with the plain
# listing. Goals: each answer within 100 ms; memory under twice the listing's.
# Usage (inside tools/gui-session.sh): browse.py BUILD_DIR ARCHIVE FIND_TEXT
import os
import subprocess
import sys
import time

import pyatspi

from measure import app_of, peak_kib, status_label, text_of

RUNS = 3


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def named(app, role, name):
    for acc in walk(app.getChildAtIndex(0)):
        if acc.getRoleName() == role and acc.name == name:
            return acc
    return None


class FirstRow:
    """The first name the list shows. Its label is found once and then only asked
    for its text (one question of the bus, a millisecond): the list keeps the row
    widgets in sight and binds them to other rows, so the label stays."""

    def __init__(self, listview):
        self.listview = listview
        self.label = None

    def text(self):
        try:
            if self.label is not None:
                return text_of(self.label)
        except Exception:
            pass
        for acc in walk(self.listview):
            if acc.getRoleName() == "label":
                self.label = acc
                return text_of(acc)
        return None


def until(probe, timeout=30):
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        value = probe()
        if value:
            return time.monotonic()
        time.sleep(0.002)
    raise RuntimeError("no answer within %d s" % timeout)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def run_once(program, archive, find, smallest, found_first):
    process = subprocess.Popen([program, archive], stdout=subprocess.DEVNULL)
    try:
        app = None
        while app is None:
            app = app_of(process)
            time.sleep(0.05)
        until(lambda: (status_label(app) is not None) and "FileCount" in text_of(status_label(app)))
        time.sleep(0.5)
        listed = peak_kib(process)
        first = FirstRow(named(app, "list", "Entries"))
        first.text()
        header = named(app, "label", "FileSize")
        e = header.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillon v1.0$"],
                             capture_output=True, text=True).stdout.split()[-1]
        xdotool("windowfocus", "--sync", wid)
        clicked = time.monotonic()
        xdotool("mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1")
        sorted_at = until(lambda: first.text() == smallest)
        xdotool("key", "ctrl+f")
        until(lambda: named(app, "text", "Find entries") is not None)
        xdotool("type", "--delay", "30", find[:-1])
        time.sleep(0.5)
        typed = time.monotonic()
        xdotool("type", find[-1])  # the last key: the find's answer is timed from it
        found_at = until(lambda: first.text() == found_first)
        time.sleep(0.3)
        return sorted_at - clicked, found_at - typed, listed, peak_kib(process)
    finally:
        process.terminate()
        process.wait()


def main():
    build, archive, find = sys.argv[1], sys.argv[2], sys.argv[3]
    program = os.path.join(build, "bin", "unzipview")
    # the expected answers, from unzip's own listing: the smallest file first
    # (the first of equal sizes in archive order)
    rows = subprocess.run(["unzip", "-Z", "-l", archive], capture_output=True, text=True).stdout.splitlines()
    files = []
    for row in rows:
        parts = row.split(None, 9)
        if len(parts) == 10 and not parts[9].endswith("/") and parts[3].isdigit():
            files.append((int(parts[3]), parts[9]))
    smallest = min(files, key=lambda f: f[0])[1]
    # the list is sorted by size by then: the smallest of the names found
    found_first = min((f for f in files if find.lower() in f[1].lower()), key=lambda f: f[0])[1]

    runs = [run_once(program, archive, find, smallest, found_first) for _ in range(RUNS)]
    start = time.monotonic()
    subprocess.run("unzip -Z -l '%s' | sort -n -k4 > /dev/null" % archive, shell=True, check=True)
    peer_sort = time.monotonic() - start
    start = time.monotonic()
    subprocess.run("unzip -Z1 '%s' | grep -i '%s' > /dev/null" % (archive, find), shell=True)
    peer_find = time.monotonic() - start
    sort_s = min(r[0] for r in runs)
    find_s = min(r[1] for r in runs)
    listed = min(r[2] for r in runs)
    browsed = min(r[3] for r in runs)
    print("archive: %s (%d files)" % (archive, len(files)))
    print("sort by size (header click to the list's first row): %.0f ms, worst %.0f ms; unzip -Z -l | sort: %.0f ms"
          % (sort_s * 1000, max(r[0] for r in runs) * 1000, peer_sort * 1000))
    print("find %r (last key to the list's first row):      %.0f ms, worst %.0f ms; unzip -Z1 | grep -i: %.0f ms"
          % (find, find_s * 1000, max(r[1] for r in runs) * 1000, peer_find * 1000))
    print("ratio to the 100 ms goal: sort %.2f, find %.2f (worst of %d runs: %.2f, %.2f)"
          % (sort_s / 0.1, find_s / 0.1, RUNS, max(r[0] for r in runs) / 0.1, max(r[1] for r in runs) / 0.1))
    print("peak memory: %.1f MB listed, %.1f MB after sort and find: %.2f x the listing (goal under 2)"
          % (listed / 1024, browsed / 1024, browsed / listed))


if __name__ == "__main__":
    main()
