#!/usr/bin/env bash
# GTK browser speed: opens an archive of 65,000 entries in unzipview (from the
# program's start to the status bar's summary) beside `unzip -l` of the same
# archive, and how long the window takes to answer meanwhile.
#   bench/gtk/run.sh [BUILD_DIR [ARCHIVE]]   without ARCHIVE, bench_listing's archive
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
archive=${2:-${TMPDIR:-/tmp}/quillon-listing-65000.zip}
if [ ! -f "$archive" ]; then
    echo "making $archive with bench_listing"
    "$build/bin/bench_listing" >/dev/null
fi
exec bash "$here/../../tools/gui-session.sh" "$here/measure.py" "$build" "$archive"
