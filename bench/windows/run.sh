#!/usr/bin/env bash
# Lists an archive of 65,000 entries in unzipview.exe under wine: the time from
# confirming the open dialog to the status bar's summary, and the longest time the
# window took to answer a message meanwhile (targets: 1.5 s and 100 ms), beside
# `unzip -l` of the same archive measured in the same run.
#   QUILLON_BUILD  build folder prefix (default build): uses $QUILLON_BUILD-mingw64,
#                  made by tools/cross-build.sh
#   ENTRIES        entries in the archive (default 65000)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${QUILLON_BUILD:-build}-mingw64
entries=${ENTRIES:-65000}
work=$dir/bench
mkdir -p "$work"
zip=$work/entries-$entries.zip
if [ ! -f "$zip" ]; then
    python3 - "$zip" "$entries" <<'PY'
import sys, zipfile
path, n = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(n):
        z.writestr(f"folder{i // 1000:02d}/entry{i:05d}.txt", f"entry {i}\n" * 4)
PY
fi

best=""
for _ in 1 2 3; do
    start=$(date +%s%N)
    unzip -l "$zip" >/dev/null
    ms=$((($(date +%s%N) - start) / 1000000))
    [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
done

source tests/wine/session.sh
wine_session "$dir"
p=$(realpath "$zip")
echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "unzip -l: $best ms (best of 3) for $entries entries"
echo -n "unzipview.exe under wine: "
"$WINE" "$dir/bin/drive.exe" bench "Z:${PWD//\//\\}\\$dir\\bin\\unzipview.exe" "Z:${p//\//\\}"
