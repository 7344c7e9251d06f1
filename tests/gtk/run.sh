#!/usr/bin/env bash
# Runs the end-to-end tests of the Linux programs in BUILD_DIR (default build) on a
# virtual display, then the password dialog's check; the screenshots land in
# BUILD_DIR/screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
bash "$here/../../tools/gui-session.sh" "$here/e2e.py" "$build"
bash "$here/../../tools/gui-session.sh" "$here/password.py" "$build"
