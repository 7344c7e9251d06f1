#!/usr/bin/env bash
# The main job: builds the quillon command and runs it on the sample archive
# that the build makes. QUILLON_BUILD names another build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh

ensure_packages cmake ninja-build g++ zip

build=${QUILLON_BUILD:-build}
configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2 --target quillon sample_archive

sample=$build/sample/sample.zip
echo "== quillon list $sample"
"$build/bin/quillon" list "$sample"
echo "== quillon test $sample"
"$build/bin/quillon" test "$sample"
