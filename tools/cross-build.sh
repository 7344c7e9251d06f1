#!/usr/bin/env bash
# Cross-builds the tree for Windows with MinGW-w64: 32-bit (the shipping target) into
# build-mingw32/ and 64-bit (the one run under wine) into build-mingw64/. Tests are not
# built when cross-compiling; quillon.exe, the libraries and the programs are. Fails
# when an .exe would need a MinGW runtime DLL next to it.
#   QUILLON_BUILD  build folder prefix (default build): $QUILLON_BUILD-mingw32, -mingw64
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages mingw-w64 cmake ninja-build

prefix=${QUILLON_BUILD:-build}
for target in i686:mingw32 x86_64:mingw64; do
    arch=${target%%:*}
    dir=$prefix-${target##*:}
    echo "== $arch-w64-mingw32 into $dir"
    configure_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DZIP_SANITIZE=
    cmake --build "$dir" -j2

    exes=("$dir"/bin/*.exe)
    [ -e "${exes[0]}" ] || { echo "no .exe was built in $dir/bin" >&2; exit 1; }
    for exe in "${exes[@]}"; do
        # only DLLs that every Windows has may be imported
        dlls=$("$arch-w64-mingw32-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
        echo "$exe imports: $dlls"
        if grep -qiE 'libstdc|libgcc|libwinpthread' <<<"$dlls"; then
            echo "$exe needs a MinGW runtime DLL" >&2
            exit 1
        fi
    done
done
