# Sourced: starts a virtual display and a fresh wine prefix inside the build folder
# for the programs of tests/wine, and stops both when the sourcing shell exits.
#   wine_session BUILD_DIR   sets DISPLAY, WINEPREFIX, WINEDEBUG and WINE (the wine64 loader)
wine_session()
{
    local dir=$1
    WINE=/usr/lib/wine/wine64
    [ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEPREFIX="$(cd "$dir" && pwd)/wineprefix"
    # a display number nobody else uses on this machine
    local n
    for n in $(seq 91 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    trap 'wine_session_end' EXIT
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    rm -rf "$WINEPREFIX"
    echo "wine prefix $WINEPREFIX on display $DISPLAY"
    "$WINE" wineboot --init >/dev/null 2>&1 || true
    # No window manager runs on the virtual display: wine then waits 2 s for one at
    # every window it hides (each closing dialog). Unmanaged windows spare that
    # wait, and wine draws their frames itself, as Windows does.
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
    # Names in Chinese or Japanese need a font with their characters: the dialog and
    # control fonts borrow missing characters from WenQuanYi Micro Hei
    # (fonts-wqy-microhei), as Windows' own font linking borrows them from its CJK fonts.
    local face
    for face in "MS Sans Serif" "Microsoft Sans Serif" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
        "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
            /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1 || true
    done
    "${WINESERVER:-/usr/lib/wine/wineserver}" -w 2>/dev/null || true
}

wine_session_end()
{
    "${WINESERVER:-/usr/lib/wine/wineserver}" -k 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
