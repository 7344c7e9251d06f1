#!/usr/bin/env bash
# The main job. With a display ($DISPLAY or $WAYLAND_DISPLAY): builds the archive
# browser and starts it on the sample archive that the build makes. Without one:
# builds the quillon command and lists and tests the sample archive with it.
# QUILLON_BUILD names another build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh

ensure_packages cmake ninja-build g++ zip python3 pkg-config libgtk-4-dev

build=${QUILLON_BUILD:-build}
configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
sample=$build/sample/sample.zip

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    cmake --build "$build" -j2 --target unzipview sample_archive
    echo "== unzipview $sample"
    exec "$build/bin/unzipview" "$sample"
fi

echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are empty): running the command-line quillon instead."
cmake --build "$build" -j2 --target quillon sample_archive
echo "== quillon list $sample"
"$build/bin/quillon" list "$sample"
echo "== quillon test $sample"
"$build/bin/quillon" test "$sample"
