#!/usr/bin/env bash
# Builds the libraries that decode bzip2, LZMA, xz and Zstandard entries as static
# libraries for the MinGW-w64 cross-builds, from Debian's source packages of the
# versions pinned below: fetched once (apt checks the .dsc files' signatures and
# the hashes of the files they name), unpacked with dpkg-source -x (which applies
# Debian's patches), compiled per architecture and installed, headers and .a, into
# DIR/ARCH (include/, lib/). An architecture whose prefix holds a build of the
# same pinned versions is left as it is.
#   tools/windows-libs.sh DIR ARCH...   ARCH: i686 or x86_64
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages dpkg-dev mingw-w64 cmake ninja-build

[ $# -ge 2 ] || {
    echo "usage: tools/windows-libs.sh DIR ARCH..." >&2
    exit 3
}
top=$(realpath -m "$1")
shift

# Source package and version; a new version means a rebuild of every prefix.
Packages=(bzip2=1.0.8-5 xz-utils=5.4.1-1+deb12u1 libzstd=1.5.4+dfsg2-5)
stamp_text="${Packages[*]}"

# apt-get source needs a deb-src entry for the suite the versions come from.
ensure_sources()
{
    apt-cache showsrc libzstd 2>/dev/null | grep -qx 'Version: 1.5.4+dfsg2-5' && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Adding Debian's bookworm source packages to apt's sources"
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
        'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        "${sudo[@]}" tee /etc/apt/sources.list.d/quillon-src.sources >/dev/null
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

# Fetches the source packages into $top/sources unless their .dsc files are there.
fetch_sources()
{
    local src=$top/sources package missing=()
    for package in "${Packages[@]}"; do
        local dsc="${package%%=*}_${package#*=}.dsc"
        [ -f "$src/$dsc" ] || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    ensure_sources
    mkdir -p "$src"
    (cd "$src" && apt-get source --download-only -q "${missing[@]}") && return 0
    # Debian keeps only a suite's newest version: after a security update of one of
    # them the pin is gone. The build then takes the version bookworm has now, says
    # so, and the pin wants updating.
    echo "warning: the pinned sources are not all in Debian any more; taking bookworm's current ones" >&2
    local i name version
    for i in "${!Packages[@]}"; do
        name=${Packages[i]%%=*}
        [ -f "$src/${name}_${Packages[i]#*=}.dsc" ] && continue
        version=$(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | head -n1)
        [ -n "$version" ] || return 1
        echo "warning: $name $version in place of ${Packages[i]#*=}" >&2
        (cd "$src" && apt-get source --download-only -q "$name=$version") || return 1
        Packages[i]="$name=$version"
    done
    stamp_text="${Packages[*]}"
}

# unpack NAME=VERSION DEST: dpkg-source -x of the fetched package; it checks the files'
# sizes and hashes against the .dsc before it unpacks them. Its word on the .dsc's
# own signature is shown only on failure: the maintainers' keys (debian-keyring)
# are not on a build machine, and apt has checked the .dsc against the signed
# archive's index already.
unpack()
{
    local package=$1 dest=$2
    rm -rf "$dest"
    dpkg-source -q -x "$top/sources/${package%%=*}_${package#*=}.dsc" "$dest" >"$dest.log" 2>&1 || {
        cat "$dest.log" >&2
        return 1
    }
}

# build_bzip2 ARCH WORK PREFIX: the library's sources compiled directly.
build_bzip2()
{
    local arch=$1 work=$2 prefix=$3 f
    unpack "${Packages[0]}" "$work/bzip2"
    local objects=()
    for f in blocksort huffman crctable randtable compress decompress bzlib; do
        "$arch-w64-mingw32-gcc" -O2 -c "$work/bzip2/$f.c" -o "$work/bzip2/$f.o"
        objects+=("$work/bzip2/$f.o")
    done
    "$arch-w64-mingw32-ar" rcs "$prefix/lib/libbz2.a" "${objects[@]}"
    cp "$work/bzip2/bzlib.h" "$prefix/include/"
}

# build_xz ARCH WORK PREFIX: liblzma alone through xz's CMake build.
build_xz()
{
    local arch=$1 work=$2 prefix=$3
    unpack "${Packages[1]}" "$work/xz"
    cmake -S "$work/xz" -B "$work/xz-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_TESTING=OFF -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch-w64-mingw32.cmake" >/dev/null
    cmake --build "$work/xz-build" -j2 --target liblzma >/dev/null
    cp "$work/xz-build/liblzma.a" "$prefix/lib/"
    cp -r "$work/xz/src/liblzma/api/lzma.h" "$work/xz/src/liblzma/api/lzma" "$prefix/include/"
}

# build_zstd ARCH WORK PREFIX: the static library through zstd's CMake build, which
# also installs the CMake package that find_package(zstd) reads.
build_zstd()
{
    local arch=$1 work=$2 prefix=$3
    unpack "${Packages[2]}" "$work/zstd"
    cmake -S "$work/zstd/build/cmake" -B "$work/zstd-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch-w64-mingw32.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
        -DZSTD_LEGACY_SUPPORT=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF >/dev/null
    cmake --build "$work/zstd-build" -j2 >/dev/null
    cmake --install "$work/zstd-build" >/dev/null
}

for arch in "$@"; do
    case $arch in
    i686 | x86_64) ;;
    *)
        echo "unknown architecture: $arch" >&2
        exit 3
        ;;
    esac
    prefix=$top/$arch
    if [ "$(cat "$prefix/versions" 2>/dev/null)" = "$stamp_text" ]; then
        echo "== $arch: bzip2, liblzma and libzstd in $prefix are up to date"
        continue
    fi
    fetch_sources
    echo "== $arch: building ${Packages[*]} into $prefix"
    start=$SECONDS
    work=$top/work-$arch
    rm -rf "$prefix" "$work"
    mkdir -p "$prefix/include" "$prefix/lib" "$work"
    build_bzip2 "$arch" "$work" "$prefix"
    build_xz "$arch" "$work" "$prefix"
    build_zstd "$arch" "$work" "$prefix"
    rm -rf "$work"
    # written last: an interrupted build leaves no stamp and is done again
    echo "$stamp_text" >"$prefix/versions"
    echo "== $arch: done in $((SECONDS - start))s"
done
