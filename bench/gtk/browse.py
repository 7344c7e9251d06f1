#!/usr/bin/python3
# Browsing a large archive in unzipview: how long a header click (sort by size) and
# a find (the last key typed) take until the window shows the result, beside the
# same work done by `unzip -Z -l | sort` and `unzip -Z1 | grep -i` in the same run,
# and the program's peak memory after both, against its peak with the plain
# listing. Goals: each answer within 100 ms; memory under twice the listing's.
#
# The answer is timed as a user sees it: from the click or key that xdotool sends to
# the first time the window draws after its rows changed, which the program reports
# when QUILLON_TRACE_PAINT is set. No accessibility client is attached while it is
# timed: a client that listens, or that has read the rows, makes GTK keep it told
# of every row widget made or removed, which costs the window several times the
# work itself. A short-lived locator process (this script with --locate) finds the
# header before, and checks through AT-SPI after, that the list shows the expected
# first row.
# Usage (inside tools/gui-session.sh): browse.py BUILD_DIR ARCHIVE FIND_TEXT
import os
import subprocess
import sys
import threading
import time

from peak import peak_kib

RUNS = 3


# --- the locator: run as a separate process, so that its listeners go with it ----

def locate(pid, what):
    import pyatspi

    from measure import app_of, status_label, text_of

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

    class Pid:
        pass

    process = Pid()
    process.pid = pid
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        app = app_of(process)
        if app is not None and status_label(app) is not None and "FileCount" in text_of(status_label(app)):
            break
        time.sleep(0.05)
    else:
        raise RuntimeError("the window did not list the archive")
    if what == "header":
        e = named(app, "label", "FileSize").queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        print(e.x + e.width // 2, e.y + e.height // 2)
    elif what == "first":
        for acc in walk(named(app, "list", "Entries")):
            if acc.getRoleName() == "label":
                print(text_of(acc))
                break


def ask(pid, what):
    return subprocess.run([sys.executable, os.path.abspath(__file__), "--locate", str(pid), what],
                          capture_output=True, text=True, check=True).stdout.strip()


# --- the timed runs -------------------------------------------------------------

class Paints:
    """The times the program reports drawing after its rows changed."""

    def __init__(self, stream):
        self.times = []
        self.lock = threading.Lock()
        threading.Thread(target=self.read, args=(stream,), daemon=True).start()

    def read(self, stream):
        for line in stream:
            if line.startswith("rows painted "):
                with self.lock:
                    self.times.append(int(line.split()[2]) / 1e6)

    def first_after(self, start, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                later = [t for t in self.times if t >= start]
            if later:
                return later[0]
            time.sleep(0.002)
        raise RuntimeError("no drawing within %d s" % timeout)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def run_once(program, archive, find, found_first):
    env = dict(os.environ, QUILLON_TRACE_PAINT="1")
    process = subprocess.Popen([program, archive], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, env=env)
    try:
        paints = Paints(process.stderr)
        x, y = ask(process.pid, "header").split()
        time.sleep(0.5)
        listed = peak_kib(process)
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillon v1.0$"],
                             capture_output=True, text=True).stdout.split()[-1]
        xdotool("windowfocus", "--sync", wid)
        xdotool("mousemove", x, y)
        time.sleep(0.3)
        clicked = time.monotonic()
        xdotool("click", "1")
        sorted_at = paints.first_after(clicked)
        time.sleep(0.5)
        xdotool("key", "ctrl+f")
        time.sleep(0.5)
        xdotool("type", "--delay", "30", find[:-1])
        time.sleep(0.8)
        typed = time.monotonic()
        xdotool("type", find[-1])  # the last key: the find's answer is timed from it
        found_at = paints.first_after(typed)
        time.sleep(0.5)
        # Checked once at the end: a client that reads the rows makes the window keep
        # an accessible object for each, which then costs it time whenever they
        # change. The smallest of the names found shows first only when both the
        # sort and the find did their work.
        shown = ask(process.pid, "first")
        if shown != found_first:
            raise RuntimeError("sorted by size and found, the list starts with %r, not %r" % (shown, found_first))
        return sorted_at - clicked, found_at - typed, listed, peak_kib(process)
    finally:
        process.terminate()
        process.wait()


def main():
    if sys.argv[1] == "--locate":
        locate(int(sys.argv[2]), sys.argv[3])
        return
    build, archive, find = sys.argv[1], sys.argv[2], sys.argv[3]
    program = os.path.join(build, "bin", "unzipview")
    # the expected answer, from unzip's own listing: sorted by size, the smallest
    # of the names found first (the first of equal sizes in archive order)
    rows = subprocess.run(["unzip", "-Z", "-l", archive], capture_output=True, text=True).stdout.splitlines()
    files = []
    for row in rows:
        parts = row.split(None, 9)
        if len(parts) == 10 and not parts[9].endswith("/") and parts[3].isdigit():
            files.append((int(parts[3]), parts[9]))
    found_first = min((f for f in files if find.lower() in f[1].lower()), key=lambda f: f[0])[1]

    runs = [run_once(program, archive, find, found_first) for _ in range(RUNS)]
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
    print("sort by size (header click to the window's drawing): %.0f ms, worst %.0f ms; unzip -Z -l | sort: %.0f ms"
          % (sort_s * 1000, max(r[0] for r in runs) * 1000, peer_sort * 1000))
    print("find %r (last key to the window's drawing):      %.0f ms, worst %.0f ms; unzip -Z1 | grep -i: %.0f ms"
          % (find, find_s * 1000, max(r[1] for r in runs) * 1000, peer_find * 1000))
    print("ratio to the 100 ms goal: sort %.2f, find %.2f (worst of %d runs: %.2f, %.2f)"
          % (sort_s / 0.1, find_s / 0.1, RUNS, max(r[0] for r in runs) / 0.1, max(r[1] for r in runs) / 0.1))
    print("peak memory: %.1f MB listed, %.1f MB after sort and find: %.2f x the listing (goal under 2)"
          % (listed / 1024, browsed / 1024, browsed / listed))


if __name__ == "__main__":
    main()
