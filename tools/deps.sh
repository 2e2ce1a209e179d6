#!/usr/bin/env bash
# Installs, with apt-get, the Debian 12 packages the build and the tests need; skips what is there.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libcups2-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
          qt6-l10n-tools qt6-translations-l10n xvfb xauth fonts-dejavu-core fonts-liberation faketime)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
