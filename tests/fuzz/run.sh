#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer + ASan + UBSan) in build-fuzz/ and runs
# it for a bounded time on a copy of the seed corpus and the saved crashers, so the
# repository is not modified. Fails on any crash, leak, timeout or memory blow-up.
#   FUZZ_SECONDS   total fuzzing time (default 60)
#   QUILLON_BUILD  build folder prefix (default build): the fuzz build is $QUILLON_BUILD-fuzz
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/ensure-packages.sh
ensure_packages clang libclang-rt-14-dev cmake ninja-build libgtest-dev

build=${QUILLON_BUILD:-build}-fuzz
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIP_FUZZ=ON -DZIP_SANITIZE=
cmake --build "$build" -j2 --target fuzz_zip

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp tests/fuzz/corpus/* "$work/corpus/"
find tests/data/regress -type f ! -name README.md -exec cp {} "$work/corpus/" \;

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzzing for ${seconds}s; crashers would go to $work/artifacts/"
if ! "$build/bin/fuzz_zip" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -dict=tests/fuzz/zip.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus"; then
    echo "fuzz_zip found a fault; the input is in $work/artifacts/" >&2
    echo "keep it in tests/data/regress/ so that RegressTest replays it" >&2
    exit 1
fi
