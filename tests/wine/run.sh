#!/usr/bin/env bash
# Runs the Windows programs of the x86_64 cross-build under wine on a virtual
# display: the backend checks, the date comparison, then the end-to-end tests
# that drive unzipview.exe and unzipdemo.exe. Screenshots go to $dir/e2e/.
# Fails on the first failure.
#   QUILLON_BUILD  build folder prefix (default build): uses $QUILLON_BUILD-mingw64
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${QUILLON_BUILD:-build}-mingw64
source tests/wine/session.sh
wine_session "$dir"
bin=$dir/bin

# A Linux path as the same file under wine's drive Z:.
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

# Runs a program of ours under wine; takes the screenshots it asks for meanwhile.
run_wine()
{
    timeout 300 "$WINE" "$@" &
    local pid=$! request
    while kill -0 "$pid" 2>/dev/null; do
        for request in "$work"/*.request; do
            [ -e "$request" ] || continue
            import -window root -crop "$(head -n1 "$request")" +repage "${request%.request}.png"
            rm -f "$request"
            touch "${request%.request}.done"
        done
        sleep 0.2
    done
    wait "$pid"
}

work=$dir/e2e
rm -rf "$work"
mkdir -p "$work/src/docs/notes" "$work/src/empty-folder"
# The sample archive: text files in nested folders, stored and deflated, a folder entry.
printf 'Quillon reads ZIP archives.\r\n' >"$work/src/readme.txt"
seq 1 2000 | sed 's/$/ lines of text that deflate well/' >"$work/src/docs/long.txt"
printf 'first line\nsecond line\n' >"$work/src/docs/notes/two lines.txt"
head -c 3000 /dev/urandom | base64 >"$work/src/random.txt"
(cd "$work/src" && zip -q -r ../sample.zip readme.txt docs empty-folder random.txt)
zipinfo -1 "$work/sample.zip" | grep -v '/$' | sed 's#/#\\#g' >"$work/names.txt"
# A larger archive to close the browser in the middle of its extraction.
mkdir -p "$work/large-src"
for d in 0 1 2 3 4 5; do
    mkdir -p "$work/large-src/part$d"
    for f in $(seq 0 499); do head -c 8192 /dev/urandom >"$work/large-src/part$d/file$f.bin"; done
done
(cd "$work/large-src" && zip -q -0 -r ../large.zip .)
# A small archive to choose after the large one: files in two folders, deflated,
# all of the date the driver expects in the table.
mkdir -p "$work/second-src/notes/more"
for k in $(seq 20); do printf 'Hello from the second archive.\r\n'; done >"$work/second-src/hello.txt"
printf 'Notes of today.\r\n' >"$work/second-src/notes/today.txt"
seq 1 300 | sed 's/$/ items on the list/' >"$work/second-src/notes/more/list.txt"
find "$work/second-src" -type f -exec touch -d '2024-02-29 13:05:08' {} +
(cd "$work/second-src" && zip -q -D ../second.zip hello.txt notes/today.txt notes/more/list.txt)
zipinfo -1 "$work/second.zip" | sed 's#/#\\#g' >"$work/second-names.txt"

echo "== backend checks"
timeout 300 "$WINE" "$bin/backend_check.exe"
echo "== DOS dates: the element beside CoDosDateTimeToFileTime + FileTimeToSystemTime"
timeout 300 "$WINE" "$bin/dos_date_check.exe" | grep -v '^ok'

echo "== unzipview end to end"
run_wine "$bin/drive.exe" view "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview closed during an extraction"
run_wine "$bin/drive.exe" close "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: a second archive replaces the large one"
run_wine "$bin/drive.exe" second "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview /ih"
run_wine "$bin/drive.exe" info "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipdemo end to end"
run_wine "$bin/drive.exe" demo "$(winpath "$bin/unzipdemo.exe")" "$(winpath "$work")"
echo "== unzipdemo /ih"
run_wine "$bin/drive.exe" info "$(winpath "$bin/unzipdemo.exe")" "$(winpath "$work")"
echo "screenshots: $(ls "$work"/*.png | tr '\n' ' ')"
