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
grep -q '^MimeType=.*application/zip;' "$desktop" || fail "desktop file: not offered for application/zip"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "desktop file starts '${exec_line%% *}', which is not installed"
case $exec_line in *%f*|*%F*|*%u*|*%U*) ;; *) fail "desktop file passes no file: $exec_line" ;; esac
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 48; do
    [ -f "$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "icon $icon ($size pixels) is not in the hicolor theme"
done
echo "installed: bin/unzipview, bin/unzipdemo, $(basename "$desktop"), icon $icon"
