#!/usr/bin/env bash
# Lists archives in unzipview.exe under wine: the time from confirming the open
# dialog to the status bar's summary and until list and table are full, the longest
# time the window took to answer a message meanwhile (target: 100 ms), and the program's peak
# memory per entry above that with an archive of one entry, beside `unzip -l` of the
# same archive measured in the same run.
#   QUILLON_BUILD  build folder prefix (default build): uses $QUILLON_BUILD-mingw64,
#                  made by tools/cross-build.sh
#   ENTRIES        the entries of each archive (default "65000 1000000"); an archive
#                  is written once and kept in $QUILLON_BUILD-mingw64/bench
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${QUILLON_BUILD:-build}-mingw64
work=$dir/bench
mkdir -p "$work"

# The archive of n entries (deflated, a few bytes each), written when missing.
make_archive() {
    local zip=$1 n=$2
    [ -f "$zip" ] && return
    python3 - "$zip" "$n" <<'PY'
import os, sys, zipfile
path, n = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(n):
        z.writestr(f"folder{i // 1000:03d}/entry{i:07d}.txt", f"entry {i}\n" * 4)
os.replace(path + ".part", path)
PY
}

# The best of three `unzip -l` runs, in ms.
unzip_list_ms() {
    local best="" ms start
    for _ in 1 2 3; do
        start=$(date +%s%N)
        unzip -l "$1" >/dev/null
        ms=$((($(date +%s%N) - start) / 1000000))
        [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
    done
    echo "$best"
}

# drive.exe's line for one archive: "listed N entries ... peak memory X MB".
drive_bench() {
    local p
    p=$(realpath "$1")
    "$WINE" "$dir/bin/drive.exe" bench "Z:${PWD//\//\\}\\$dir\\bin\\unzipview.exe" "Z:${p//\//\\}" | tr -d '\r'
}

make_archive "$work/entries-1.zip" 1
for entries in ${ENTRIES:-65000 1000000}; do
    make_archive "$work/entries-$entries.zip" "$entries"
done

source tests/wine/session.sh
wine_session "$dir"
echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
base=$(drive_bench "$work/entries-1.zip" | sed -n 's/.*peak memory \([0-9.]*\) MB.*/\1/p')
echo "unzipview.exe with one entry: peak memory ${base:-?} MB"
for entries in ${ENTRIES:-65000 1000000}; do
    zip=$work/entries-$entries.zip
    echo "unzip -l: $(unzip_list_ms "$zip") ms (best of 3) for $entries entries"
    line=$(drive_bench "$zip")
    echo "unzipview.exe under wine: $line"
    peak=$(sed -n 's/.*peak memory \([0-9.]*\) MB.*/\1/p' <<<"$line")
    if [ -n "$base" ] && [ -n "$peak" ]; then
        python3 -c "import sys; print('  %.0f bytes per entry above one entry' % ((float(sys.argv[1]) - float(sys.argv[2])) * 1048576 / int(sys.argv[3])))" "$peak" "$base" "$entries"
    fi
done
