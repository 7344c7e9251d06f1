#!/usr/bin/env bash
# Runs the end-to-end tests of the Linux programs in BUILD_DIR (default build) on a
# virtual display with its own session and accessibility bus; the screenshots land
# in BUILD_DIR/screenshots.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

# A free display number.
display=90
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e /tmp/.X11-unix/X$display ] && break
    sleep 0.1
done

# No GPU: GTK draws with cairo and skips probing OpenGL. Debian's own python3 has pyatspi.
DISPLAY=":$display" GSK_RENDERER=cairo GDK_DEBUG=gl-disable GTK_A11Y=atspi \
    dbus-run-session -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        launcher=$!
        sleep 1
        status=0
        /usr/bin/python3 "$1/e2e.py" "$2" || status=$?
        kill $launcher 2>/dev/null || true
        exit $status' _ "$here" "$build"
