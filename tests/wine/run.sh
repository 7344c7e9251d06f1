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

# Runs a program of ours under wine; takes the screenshots it asks for meanwhile,
# and drags the files it asks for from a file window onto the point it names.
run_wine()
{
    timeout 300 "$WINE" "$@" &
    local pid=$! request path x y
    while kill -0 "$pid" 2>/dev/null; do
        for request in "$work"/*.request; do
            [ -e "$request" ] || continue
            import -window root -crop "$(head -n1 "$request")" +repage "${request%.request}.png"
            rm -f "$request"
            touch "${request%.request}.done"
        done
        for request in "$work"/*.drag; do
            [ -e "$request" ] || continue
            { read -r path && read -r x y; } <"$request"
            rm -f "$request"
            GSK_RENDERER=cairo GDK_DEBUG=gl-disable GTK_A11Y=none NO_AT_BRIDGE=1 \
                timeout 60 /usr/bin/python3 tests/gtk/drag_source.py "$x" "$y" "$path" || echo "the drag failed"
            touch "${request%.drag}.done"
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
cp "$work/sample.zip" "$work/library.jar"
# One entry of 2,000 MiB of zeros, deflated: an extraction that lasts long enough to
# cancel or close the window in its middle, from an archive of a few megabytes.
python3 - "$work/big.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    with z.open("big.bin", "w") as f:
        for _ in range(2000):
            f.write(bytes(1 << 20))
PY
zipinfo -1 "$work/sample.zip" | grep -v '/$' | sed 's#/#\\#g' >"$work/names.txt"
# zipinfo's method, CRC-32, compressed and uncompressed size of docs/long.txt, one a
# line: what the Properties dialog must show for it.
zipinfo -v "$work/sample.zip" docs/long.txt | sed -n -E \
    -e 's/^ *compression method: *(.*)$/\1/p' -e 's/^ *32-bit CRC value \(hex\): *(.*)$/\1/p' \
    -e 's/^ *compressed size: *([0-9]+) bytes$/\1/p' -e 's/^ *uncompressed size: *([0-9]+) bytes$/\1/p' \
    >"$work/long-properties.txt"
# The same archive with one byte of docs/long.txt's compressed data flipped.
python3 - "$work/sample.zip" "$work/damaged.zip" <<'PY'
import struct, sys, zipfile
data = bytearray(open(sys.argv[1], "rb").read())
info = zipfile.ZipFile(sys.argv[1]).getinfo("docs/long.txt")
name_length, extra_length = struct.unpack_from("<HH", data, info.header_offset + 26)
data[info.header_offset + 30 + name_length + extra_length + info.compress_size // 2] ^= 0x55
open(sys.argv[2], "wb").write(data)
PY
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
# An archive in a folder named in Cyrillic, Greek and CJK whose entries have UTF-8
# names (zipfile marks a non-ASCII name UTF-8, flag bit 11); each holds "text of "
# and its name.
unicode_dir="$work/Архив Ελληνικά 中文"
mkdir -p "$unicode_dir"
python3 - "$unicode_dir/пример.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("€_for_Dollar.txt", "Ελληνικά.txt", "日本語.txt", "папка/файл.txt"):
        z.writestr(name, "text of " + name.replace("/", "\\"))
PY

# One archive per compression method and writer, of the same files: text, noise,
# a long run, an empty file, nested folders. 7-Zip and Python's zipfile write
# deflate64, bzip2 and LZMA; tests/support/method_zip.py writes xz and Zstandard.
mkdir -p "$work/methods/src/nested/deeper" "$work/methods/zips"
seq 1 60000 | sed 's/$/ words that compress well/' >"$work/methods/src/text.txt"
head -c 300000 /dev/urandom >"$work/methods/src/noise.bin"
head -c 700000 /dev/zero | tr '\0' 'r' >"$work/methods/src/nested/run.bin"
: >"$work/methods/src/empty.txt"
{ head -c 5000 /dev/urandom; seq 1 3000; } >"$work/methods/src/nested/deeper/mixed.bin"
# write_method_archive NAME ZIP, in the source folder: the archive NAME (its writer
# and method) of the folder's files and folders.
write_method_archive()
{
    case $1 in
    7z-deflate64) 7z a -tzip -mm=Deflate64 "$2" -- * >/dev/null ;;
    7z-bzip2) 7z a -tzip -mm=BZip2 "$2" -- * >/dev/null ;;
    7z-lzma) 7z a -tzip -mm=LZMA "$2" -- * >/dev/null ;;
    7z-ppmd) 7z a -tzip -mm=PPMd "$2" -- * >/dev/null ;;
    python-bzip2 | python-lzma)
        python3 - "$2" "${1#python-}" <<'PY'
import os, sys, zipfile
method = {"bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}[sys.argv[2]]
with zipfile.ZipFile(sys.argv[1], "w", method) as z:
    for root, dirs, files in sorted(os.walk(".")):
        for name in sorted(dirs) + sorted(files):
            z.write(os.path.join(root, name)[2:])
PY
        ;;
    xz | zstd) python3 "$methodzip" "$1" "$2" . ;;
    esac
}
methodzip=$PWD/tests/support/method_zip.py
# name:method of the entries that hold bytes
for writer in 7z-deflate64:9 7z-bzip2:12 7z-lzma:14 7z-ppmd:98 python-bzip2:12 python-lzma:14 xz:95 zstd:93; do
    name=${writer%%:*} method=${writer#*:}
    zip=$(realpath -m "$work/methods/zips/$name.zip")
    (cd "$work/methods/src" && write_method_archive "$name" "$zip")
    # the archive holds entries of the method meant: a writer that fell back to
    # another one would test nothing new
    python3 -c 'import sys, zipfile; sys.exit(int(sys.argv[2]) not in {i.compress_type for i in zipfile.ZipFile(sys.argv[1]).infolist()})' \
        "$zip" "$method" || { echo "$name.zip has no entry of method $method" >&2; exit 1; }
done

echo "== backend checks"
run_wine "$bin/backend_check.exe" "$(winpath "$work")"
source tests/wine/encryption.sh
echo "== DOS dates: the element beside CoDosDateTimeToFileTime + FileTimeToSystemTime"
timeout 300 "$WINE" "$bin/dos_date_check.exe" | grep -v '^ok'

echo "== quillon.exe tests and extracts every compression method"
for zip in "$work"/methods/zips/*.zip; do
    name=$(basename "$zip" .zip)
    out=$work/methods/out-$name
    report=$(timeout 300 "$WINE" "$bin/quillon.exe" test "$(winpath "$zip")" 2>&1) || {
        echo "quillon.exe test $name.zip failed: $report" >&2
        exit 1
    }
    timeout 300 "$WINE" "$bin/quillon.exe" extract -q "$(winpath "$zip")" "$(winpath "$out")"
    diff -r "$work/methods/src" "$out" >&2 || { echo "$name.zip extracted to other bytes" >&2; exit 1; }
    echo "$name: ${report//$'\r'/}"
done

echo "== unzipview end to end"
run_wine "$bin/drive.exe" view "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: the open dialog's file types"
run_wine "$bin/drive.exe" dialog "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: a dropped archive, the read-only text pane"
run_wine "$bin/drive.exe" drop "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: Cancel, Escape and closing during a long extraction"
run_wine "$bin/drive.exe" cancel "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview closed during an extraction"
run_wine "$bin/drive.exe" close "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: a second archive replaces the large one"
run_wine "$bin/drive.exe" second "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: header clicks sort, Ctrl+F finds, the folder view and BackSpace"
run_wine "$bin/drive.exe" browse "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: three picked entries extracted, Keep all and Replace all"
run_wine "$bin/drive.exe" extract "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: Cancel in the middle of a picked entry of 2,000 MiB"
run_wine "$bin/drive.exe" cancel-picked "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: Test archive, on a sound archive and on a damaged one"
run_wine "$bin/drive.exe" test "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: Properties of a picked entry"
run_wine "$bin/drive.exe" properties "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: entries open with the application registered for .txt"
# A stand-in registered for .txt. Windows reads a user's classes (HKCU\Software\Classes)
# over the machine's; wine 8's HKEY_CLASSES_ROOT is the machine's alone
# (HKLM\Software\Classes), where ShellExecute finds it here.
"$WINE" reg add 'HKLM\Software\Classes\.txt' /ve /d Quillon.StandIn /f >/dev/null 2>&1
"$WINE" reg add 'HKLM\Software\Classes\Quillon.StandIn\shell\open\command' /ve /f \
    /d "\"$(winpath "$bin/open_standin.exe")\" \"$(winpath "$work/opened.txt")\" \"%1\"" >/dev/null 2>&1
run_wine "$bin/drive.exe" open "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
"$WINE" reg delete 'HKLM\Software\Classes\.txt' /f >/dev/null 2>&1
"$WINE" reg delete 'HKLM\Software\Classes\Quillon.StandIn' /f >/dev/null 2>&1
echo "== unzipview: settings after a restart, and a damaged settings file"
run_wine "$bin/drive.exe" settings "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: an archive and entries named in Cyrillic, Greek and CJK"
run_wine "$bin/drive.exe" unicode "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== quillon.exe: the same archive on the command line"
# wine reads the command line in the locale's encoding: UTF-8 here.
quillon_listed=$(LC_ALL=C.UTF-8 timeout 300 "$WINE" "$bin/quillon.exe" list "$(winpath "$unicode_dir/пример.zip")" | tr -d '\r' | cut -f3)
for name in '€_for_Dollar.txt' 'Ελληνικά.txt' '日本語.txt' 'папка\файл.txt'; do
    grep -qxF -- "$name" <<<"$quillon_listed" || { echo "quillon list does not print $name:"; echo "$quillon_listed"; exit 1; }
done
echo "ok   quillon list prints the UTF-8 names"
LC_ALL=C.UTF-8 timeout 300 "$WINE" "$bin/quillon.exe" extract -q "$(winpath "$unicode_dir/пример.zip")" \
    "$(winpath "$unicode_dir/извлечено 抽出")"
for name in '€_for_Dollar.txt' 'Ελληνικά.txt' '日本語.txt' 'папка/файл.txt'; do
    [ "$(cat "$unicode_dir/извлечено 抽出/$name")" = "text of ${name//\//\\}" ] ||
        { echo "quillon extract did not write $name"; ls -R "$unicode_dir"; exit 1; }
done
echo "ok   quillon extract writes every entry under its name below a Cyrillic and CJK folder"
echo "== quillon.exe -O CP866: names in the code page of a Russian Windows"
python3 - "$work/ru.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("AAAAAA/BBB.txt", "hi")
# the name's bytes in code page 866, without the UTF-8 flag, as such a system writes them
raw = open(sys.argv[1], "rb").read().replace(b"AAAAAA/BBB.txt", "Привет/мир.txt".encode("cp866"))
open(sys.argv[1], "wb").write(raw)
PY
listed=$(LC_ALL=C.UTF-8 timeout 300 "$WINE" "$bin/quillon.exe" list -O CP866 "$(winpath "$work/ru.zip")" | tr -d '\r' | cut -f3)
[ "$listed" = 'Привет\мир.txt' ] || { echo "quillon.exe list -O CP866 prints: $listed"; exit 1; }
echo "ok   quillon.exe -O CP866 reads the names in code page 866"
echo "== the password dialog"
run_wine "$bin/drive.exe" password "$(winpath "$bin/password_check.exe")" "$(winpath "$work")"
echo "== unzipview: an entry that 7-Zip encrypted with AES-256 asks for its password"
mkdir -p "$work/secret-src"
printf 'The decrypted text.\n' >"$work/secret-src/secret.txt"
(cd "$work/secret-src" && 7z a -tzip -bd -mem=AES256 -pright ../secret.zip secret.txt >/dev/null)
run_wine "$bin/drive.exe" secret "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipview: an archive as the argument, the preview of a picture and of binary data"
python3 - "$work/pictures.zip" <<'PY'
import struct, sys, zipfile, zlib
def png(width, height):
    rows = b"".join(b"\0" + b"".join(b"\xd0\x20\x20" if (x // 8 + y // 8) % 2 else b"\x20\x40\xd0"
                                      for x in range(width)) for y in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("logo.png", png(480, 320))
    z.writestr("data.bin", bytes(range(256)))
    z.writestr("notes.txt", b"Plain text.\r\n")
PY
run_wine "$bin/drive.exe" argument "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
source tests/wine/associate.sh
echo "== unzipview /ih"
run_wine "$bin/drive.exe" info "$(winpath "$bin/unzipview.exe")" "$(winpath "$work")"
echo "== unzipdemo end to end"
run_wine "$bin/drive.exe" demo "$(winpath "$bin/unzipdemo.exe")" "$(winpath "$work")"
echo "== unzipdemo /ih"
run_wine "$bin/drive.exe" info "$(winpath "$bin/unzipdemo.exe")" "$(winpath "$work")"
echo "screenshots: $(ls "$work"/*.png | tr '\n' ' ')"
