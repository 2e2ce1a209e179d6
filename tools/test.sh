#!/usr/bin/env bash
# One command for a fresh Debian 12 machine: install what is missing, build, run every test offscreen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TABULON_BUILD_DIR:-$root/build}"
bash "$root/tools/deps.sh"
bash "$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
