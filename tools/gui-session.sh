#!/usr/bin/env bash
# Runs SCRIPT ARGS... with Debian's python3 on a virtual display of its own, inside a
# D-Bus session with the accessibility bus started, so that the script can drive
# the GTK programs through AT-SPI. Used by the end-to-end tests and the GTK benchmark.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 SCRIPT [ARGS...]" >&2; exit 2; }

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
        /usr/bin/python3 "$@" || status=$?
        kill $launcher 2>/dev/null || true
        exit $status' _ "$@"
