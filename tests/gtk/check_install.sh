#!/usr/bin/env bash
# Installs BUILD_DIR into a scratch prefix and checks the desktop integration.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
for program in unzipview unzipdemo; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
desktop=$prefix/share/applications/unzipview.desktop
[ -f "$desktop" ] || fail "no desktop file"
grep -qx 'Type=Application' "$desktop" || fail "desktop file: no Type=Application"
# ZIP and the formats that are ZIP archives inside: Java, Android, EPUB, office documents
for type in application/zip application/java-archive application/vnd.android.package-archive application/epub+zip \
    application/vnd.oasis.opendocument.text application/vnd.openxmlformats-officedocument.wordprocessingml.document; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$desktop" || fail "desktop file: not offered for $type"
done
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "desktop file starts '${exec_line%% *}', which is not installed"
case $exec_line in *%f*|*%F*|*%u*|*%U*) ;; *) fail "desktop file passes no file: $exec_line" ;; esac
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 48; do
    [ -f "$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "icon $icon ($size pixels) is not in the hicolor theme"
done
echo "installed: bin/unzipview, bin/unzipdemo, $(basename "$desktop"), icon $icon"
