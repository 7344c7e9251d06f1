#!/usr/bin/python3
# Times unzipview from its start to the status bar's summary of ARCHIVE, asking the
# window for the status text every 10 ms meanwhile: each question is answered by
# the window thread, so the slowest answer is how long the window kept input
# waiting. `unzip -l` of the same archive runs in the same session for comparison.
# The program's peak memory once the summary shows, less that with an archive of
# one entry, per entry of ARCHIVE.
# Usage (inside tools/gui-session.sh): measure.py BUILD_DIR ARCHIVE
import os
import subprocess
import sys
import tempfile
import time
import zipfile

import pyatspi

from peak import peak_kib

RUNS = 3


def app_of(process):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == process.pid:
            return app
    return None


def status_label(app):
    try:
        canvas = app.getChildAtIndex(0).getChildAtIndex(0)
        for i in range(canvas.childCount):
            child = canvas.getChildAtIndex(i)
            if child.getRoleName() == "label":
                return child
    except Exception:
        pass
    return None


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def open_once(program, archive):
    start = time.monotonic()
    process = subprocess.Popen([program, archive], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    label = None
    window_at = None
    slowest = 0.0
    try:
        while time.monotonic() - start < 60:
            asked = time.monotonic()
            if label is None:
                app = app_of(process)
                label = status_label(app) if app is not None else None
                if label is not None:
                    window_at = time.monotonic() - start
            else:
                text = text_of(label)
                answered = time.monotonic()
                slowest = max(slowest, answered - asked)
                if "FileCount" in text:
                    # the rows come into sight after the summary: a moment for them
                    time.sleep(0.5)
                    return answered - start, window_at, slowest, peak_kib(process)
            time.sleep(0.01)
        raise RuntimeError("no summary within 60 s")
    finally:
        process.terminate()
        process.wait()


def unzip_list(archive):
    start = time.monotonic()
    subprocess.run(["unzip", "-l", archive], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def main():
    build, archive = sys.argv[1], sys.argv[2]
    program = os.path.join(build, "bin", "unzipview")
    with subprocess.Popen(["unzip", "-Z1", archive], stdout=subprocess.PIPE) as names:
        entries = sum(1 for _ in names.stdout)
    runs = [open_once(program, archive) for _ in range(RUNS)]
    best = min(runs)
    peer = min(unzip_list(archive) for _ in range(RUNS))
    with tempfile.TemporaryDirectory() as folder:
        tiny = os.path.join(folder, "one.zip")
        with zipfile.ZipFile(tiny, "w") as z:
            z.writestr("one.txt", b"1")
        base = min(open_once(program, tiny)[3] for _ in range(RUNS))
    peak = min(r[3] for r in runs)
    print("archive: %s (%d entries)" % (archive, entries))
    print("unzipview, start to summary: %.3f s (window up after %.3f s), best of %d" % (best[0], best[1], RUNS))
    print("unzip -l:                    %.3f s, best of %d" % (peer, RUNS))
    print("ratio unzipview / unzip -l:  %.1f" % (best[0] / peer))
    print("slowest answer of the window while it listed: %.0f ms (worst run %.0f ms)"
          % (best[2] * 1000, max(r[2] for r in runs) * 1000))
    print("peak memory: %.1f MB, %.1f MB with one entry: %.0f bytes per entry"
          % (peak / 1024, base / 1024, (peak - base) * 1024 / max(entries, 1)))


if __name__ == "__main__":
    main()
