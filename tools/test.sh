#!/usr/bin/env bash
# Every test: installs what is missing, then the normal build and its tests, the
# same under AddressSanitizer + UBSan, the thread-labelled tests under
# ThreadSanitizer, the fuzz run, the Windows cross-build and its programs under
# wine. Stops at the first failure. QUILLON_BUILD names another build folder
# prefix (default build).
#   --quick  only the unit tests of the portable code, in $QUILLON_BUILD-quick:
#            no desktop toolkit, peer programs, sanitizers, fuzzing or wine
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh

case "${1-}" in
"") ;;
--quick)
    # The compiler, CMake, Ninja and GoogleTest; zlib1g-dev because the decoder's,
    # element's and command line's tests write their deflate streams with zlib; zip
    # because the build zips the archive that unzipdemo carries, which the apps'
    # tests open; the bzip2, xz and Zstandard libraries, which decode those methods
    # (and write their tests' entries); OpenSSL's libcrypto, whose primitives decrypt AES
    # entries (and encrypt the tests' ones).
    ensure_packages cmake ninja-build g++ libgtest-dev zlib1g-dev zip libbz2-dev liblzma-dev libzstd-dev libssl-dev
    build=${QUILLON_BUILD:-build}-quick
    # -O2 as in the normal build, without its debug information: a quarter less to compile
    configure_build "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DZIP_GUI=OFF -DZIP_BENCH=OFF -DZIP_SANITIZE=
    cmake --build "$build" -j2
    # the tests labelled peers compare with zip, unzip, 7z, bsdtar or python3
    ctest --test-dir "$build" --output-on-failure -j2 -LE peers
    echo "quick lane passed in ${SECONDS}s"
    exit 0
    ;;
*)
    echo "usage: tools/test.sh [--quick]" >&2
    exit 3
    ;;
esac

# Everything the builds, tests, peers, fuzzing, benchmarks and the cross-build need.
# Add new packages here (and to the quick lane's few above if its unit tests need them).
Packages=(
    cmake ninja-build g++ libgtest-dev
    zip unzip p7zip-full libarchive-tools python3
    zlib1g-dev libdeflate-dev libbenchmark-dev libbz2-dev liblzma-dev libzstd-dev zstd libssl-dev
    clang libclang-rt-14-dev llvm
    mingw-w64 dpkg-dev wine wine64 xvfb xauth imagemagick fonts-wqy-microhei
    pkg-config libgtk-4-dev dbus at-spi2-core python3-pyatspi xdotool python3-gi gir1.2-gtk-4.0
)
ensure_packages "${Packages[@]}"

build=${QUILLON_BUILD:-build}
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

step()
{
    echo
    echo "==== $* (${SECONDS}s)"
}

step "normal build ($build) and tests"
configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIP_BENCH=ON -DZIP_SANITIZE=
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2

step "Linux programs end to end under Xvfb (screenshots in $build/screenshots)"
bash tests/gtk/run.sh "$build"

step "AddressSanitizer + UBSan build ($build-asan) and tests"
configure_build "$build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIP_SANITIZE=address,undefined
cmake --build "$build-asan" -j2
ctest --test-dir "$build-asan" --output-on-failure -j2

step "ThreadSanitizer build ($build-tsan), tests labelled thread"
configure_build "$build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIP_SANITIZE=thread
cmake --build "$build-tsan" -j2
# TSan needs the classic address layout; newer kernels randomise too many bits for it.
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
# --no-tests=error: a thread test that went missing fails the run
"${norandom[@]}" ctest --test-dir "$build-tsan" --output-on-failure -j2 -L thread --no-tests=error

step "fuzzing"
bash tests/fuzz/run.sh

step "Windows cross-build"
bash tools/cross-build.sh

step "Windows programs under wine"
bash tests/wine/run.sh

step "all tests passed"
