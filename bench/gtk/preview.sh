#!/usr/bin/env bash
# GTK browser, one big entry shown: an archive holding 200 MB of random bytes (made
# here once), its entry selected in unzipview; prints the window's slowest answer
# meanwhile, when the pane shows it and the process's memory.
#   bench/gtk/preview.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
archive=${TMPDIR:-/tmp}/quillon-preview-200m.zip
if [ ! -f "$archive" ]; then
    work=$(mktemp -d)
    head -c 200M /dev/urandom >"$work/big"
    (cd "$work" && zip -q "$archive" big)
    rm -rf "$work"
fi
exec bash "$here/../../tools/gui-session.sh" "$here/preview.py" "$build" "$archive"
