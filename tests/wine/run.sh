#!/usr/bin/env bash
# Runs the Windows programs of the x86_64 cross-build under wine on a virtual
# display: the backend checks, then (when built) the end-to-end tests of the two
# programs. Fails on the first failure.
#   QUILLON_BUILD  build folder prefix (default build): uses $QUILLON_BUILD-mingw64
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${QUILLON_BUILD:-build}-mingw64
source tests/wine/session.sh
wine_session "$dir"

echo "== backend checks"
timeout 300 "$WINE" "$dir/bin/backend_check.exe"
