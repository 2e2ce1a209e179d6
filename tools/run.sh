#!/usr/bin/env bash
# One command for a fresh Debian 12 machine: install what is missing, build, start the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh"
bash "$root/tools/build.sh"
exec "${TABULON_BUILD_DIR:-$root/build}/src/app/tabulon"
