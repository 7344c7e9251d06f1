#!/usr/bin/env bash
# GTK browser speed and memory: opens an archive in unzipview (from the program's
# start to the status bar's summary) beside `unzip -l` of the same archive, how long
# the window takes to answer meanwhile, and the program's peak memory per entry.
#   bench/gtk/run.sh [BUILD_DIR [ARCHIVE]]
# Without ARCHIVE, two archives: bench_listing's 65,000 entries and a million empty
# files (written here with Python's zipfile when missing, kept for the next run).
# Then sorting by size and finding in the 65,000 entries (browse.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [ $# -ge 2 ]; then
    archives=("$2")
else
    small=${TMPDIR:-/tmp}/quillon-listing-65000.zip
    million=${TMPDIR:-/tmp}/quillon-listing-1000000.zip
    if [ ! -f "$small" ]; then
        echo "making $small with bench_listing"
        "$build/bin/bench_listing" >/dev/null
    fi
    if [ ! -f "$million" ]; then
        echo "making $million (a million empty files) with Python's zipfile"
        python3 - "$million" <<'PY'
import os, sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path + ".part", "w") as z:
    for i in range(1000000):
        z.writestr("d%03d/f%07d.txt" % (i // 1000, i), b"")
os.replace(path + ".part", path)
PY
    fi
    archives=("$small" "$million")
fi
for archive in "${archives[@]}"; do
    bash "$here/../../tools/gui-session.sh" "$here/measure.py" "$build" "$archive"
done
# Sorting and finding in the 65,000 entries.
if [ $# -lt 2 ]; then
    bash "$here/../../tools/gui-session.sh" "$here/browse.py" "$build" "$small" "0042"
fi
