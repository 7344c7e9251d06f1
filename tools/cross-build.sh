#!/usr/bin/env bash
# Cross-builds the tree for Windows with MinGW-w64: 32-bit (the shipping target) into
# build-mingw32/ and 64-bit (the one run under wine) into build-mingw64/. Tests are not
# built when cross-compiling; quillon.exe, the libraries, the programs and the
# programs that tests/wine/run.sh runs under wine are. bzip2, liblzma and libzstd
# are built first from Debian's source packages, once, into $QUILLON_BUILD-winlibs
# (tools/windows-libs.sh) and linked statically. Fails when a program is missing or
# an .exe would need a DLL that Windows does not bring.
#   QUILLON_BUILD  build folder prefix (default build): $QUILLON_BUILD-mingw32, -mingw64
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages mingw-w64 cmake ninja-build dpkg-dev

# The ANSI (...A) calls that MinGW's own runtime makes (startup code, winpthreads'
# unnamed events and semaphores, libstdc++'s error texts, the 32-bit mingwex's
# loading of system DLLs), none with a text of ours.
# Every other Windows call takes the wide (...W) form: texts are UTF-8 in the core.
RuntimeAnsiCalls='(CreateEventA|CreateSemaphoreA|FormatMessageA|GetModuleHandleA|GetStartupInfoA|LoadLibraryA|OutputDebugStringA)'
# What every Windows since Vista has (bcrypt.dll, the AES of encrypted entries, came
# with Vista): the programs may import these and nothing else.
WindowsDlls='(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|oleaut32|windowscodecs|advapi32|shlwapi|msvcrt|ws2_32|bcrypt)\.dll'
prefix=${QUILLON_BUILD:-build}
libs=$(realpath -m "$prefix-winlibs")
bash tools/windows-libs.sh "$libs" i686 x86_64
for target in i686:mingw32 x86_64:mingw64; do
    arch=${target%%:*}
    dir=$prefix-${target##*:}
    echo "== $arch-w64-mingw32 into $dir"
    configure_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DZIP_SANITIZE= -DZIP_LIBRARY_METHODS=ON -DZIP_WINDOWS_LIBS="$libs/$arch"
    cmake --build "$dir" -j2

    for program in unzipview unzipdemo; do
        [ -f "$dir/bin/$program.exe" ] || { echo "$program.exe was not built in $dir/bin" >&2; exit 1; }
    done
    for exe in "$dir"/bin/*.exe; do
        # only DLLs that every Windows has may be imported
        dlls=$("$arch-w64-mingw32-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
        echo "$exe imports: $dlls"
        for dll in $dlls; do
            if ! grep -qixE "$WindowsDlls" <<<"$dll"; then
                echo "$exe needs $dll, which Windows does not have" >&2
                exit 1
            fi
        done
        ansi=$("$arch-w64-mingw32-objdump" -p "$exe" | awk '/^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_0-9]+A$/ {print $3}' |
            grep -vxE "$RuntimeAnsiCalls" | tr '\n' ' ' || true)
        if [ -n "$ansi" ]; then
            echo "$exe imports ANSI calls: $ansi(use the ...W forms)" >&2
            exit 1
        fi
    done
done
