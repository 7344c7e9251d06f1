#!/usr/bin/python3
# Shows one big entry in unzipview's text pane, as a user's click would, and
# measures what the user feels: the window's slowest answer meanwhile (the status
# text asked for every 10 ms; each question is answered by the window thread),
# the time until the pane shows the entry, and the process's peak and resident
# memory before and after.
# Usage (inside tools/gui-session.sh): preview.py BUILD_DIR ARCHIVE
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import app_of, status_label, text_of  # noqa: E402


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def find(acc, role, name=None):
    found = []
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRoleName() == role and (name is None or child.name == name):
            found.append(child)
        found.extend(find(child, role, name))
    return found


def main():
    build, archive = sys.argv[1], sys.argv[2]
    program = os.path.join(build, "bin", "unzipview")
    process = subprocess.Popen([program, archive], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        start = time.monotonic()
        label = None
        while time.monotonic() - start < 60:
            app = app_of(process)
            label = status_label(app) if app is not None else None
            if label is not None and "FileCount" in text_of(label):
                break
            time.sleep(0.05)
        else:
            sys.exit("no summary within 60 s")
        window = app.getChildAtIndex(0)
        names = [l for l in find(window, "list") if l.name == "GtkListView"][0]
        memo = [t for t in find(window, "text") if t.name == "GtkTextView"][0]
        time.sleep(0.5)
        rss_before = memory_kib(process.pid, "VmRSS")

        clicked = time.monotonic()
        # the selection is answered by the window thread after it has handled it
        names.querySelection().selectChild(0)
        slowest = time.monotonic() - clicked
        shown_at = None
        while time.monotonic() - clicked < 60:
            asked = time.monotonic()
            status = text_of(label)
            slowest = max(slowest, time.monotonic() - asked)
            if shown_at is None and "Only the first" in status and memo.queryText().characterCount > 0:
                shown_at = time.monotonic() - clicked
            if shown_at is not None and time.monotonic() - clicked > shown_at + 1.0:
                break
            time.sleep(0.01)
        if shown_at is None:
            sys.exit("the pane did not show the entry within 60 s")
        peak = memory_kib(process.pid, "VmHWM")
        rss_after = memory_kib(process.pid, "VmRSS")
        print("entry shown after %.0f ms; slowest answer of the window meanwhile %.0f ms" % (shown_at * 1000, slowest * 1000))
        print("memory: %.1f MB before the click, %.1f MB after, peak %.1f MB" %
              (rss_before / 1024, rss_after / 1024, peak / 1024))
        print("status: " + status)
    finally:
        process.kill()
        process.wait()


if __name__ == "__main__":
    main()
