#!/usr/bin/env bash
# Builds the Debian package tabulon_<version>_amd64.deb (with tabulon-dbgsym beside it) from this
# CMake project with debian/ and debhelper, checks it with lintian, and leaves both in build-deb/
# (or $TABULON_DEB_DIR). The version is the CMake project's; the build deps are installed first.
#   bash tools/package.sh                  # build on this machine
#   bash tools/package.sh --clean-chroot   # as root: build in a clean Debian 12 made by mmdebstrap
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${TABULON_DEB_DIR:-$root/build-deb}"
version="$(sed -n 's/^project(Tabulon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "package.sh: no version in CMakeLists.txt" >&2; exit 1; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
install() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$@" ||
    { $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$@"; }
}
command -v dpkg-buildpackage >/dev/null && command -v lintian >/dev/null || install dpkg-dev debhelper lintian

# The source as it is in the work tree (what git tracks or would track), in a folder of its own:
# the build leaves nothing in the repository.
src="$out/tabulon-$version"
# A stopped run's chroot may still have /proc or /dev mounted: never removed through them.
if awk -v d="$out/" 'index($2 "/", d) == 1 {found = 1} END {exit !found}' /proc/mounts; then
  echo "package.sh: something is mounted under $out; unmount it first" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 -I{} sh -c '[ -e "{}" ] && printf "%s\0" "{}"' | tar --null -T - -cf -) | tar -C "$src" -xf -
  date="$(git -C "$root" log -1 --format=%cD 2>/dev/null || date -R)"
else
  tar -C "$root" --exclude=./build --exclude=./build-deb --exclude=./.git -cf - . | tar -C "$src" -xf -
  date="$(date -R)"
fi

# One entry for this version: the package's version is the program's.
cat >"$src/debian/changelog" <<EOF
tabulon ($version) bookworm; urgency=medium

  * Tabulon $version.

 -- ORVEX <support@example.org>  $date
EOF

# The tests are not built in the package (debian/rules): CI runs them.
export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
if [ "${1:-}" = "--clean-chroot" ]; then
  # The proof that Build-Depends is complete: a Debian 12 build system (mmdebstrap's buildd variant)
  # gets nothing but what apt-get build-dep reads from debian/control, and builds there.
  command -v mmdebstrap >/dev/null || install mmdebstrap
  [ "$(id -u)" -eq 0 ] || { echo "package.sh --clean-chroot: run as root" >&2; exit 1; }
  mirror="${TABULON_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
  sys="$out/chroot"
  mmdebstrap --variant=buildd bookworm "$sys" "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
    "deb ${mirror%/debian}/debian-security bookworm-security main"
  trap 'umount -l "$sys/proc" "$sys/dev" 2>/dev/null || true' EXIT
  mount --bind /proc "$sys/proc"
  mount --bind /dev "$sys/dev"
  mkdir -p "$sys/build"
  mv "$src" "$sys/build/"
  chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS" sh -c "cd /build/tabulon-$version && apt-get update -q &&
      apt-get build-dep -y -q --no-install-recommends ./ && dpkg-buildpackage -b -us -uc -J$(nproc)"
  mv "$sys"/build/tabulon*_"$version"_* "$out/"
  umount -l "$sys/proc" "$sys/dev"
  trap - EXIT
  rm -rf "$sys"
else
  cd "$src"
  if ! missing="$(dpkg-checkbuilddeps 2>&1)"; then
    # "dpkg-checkbuilddeps: error: Unmet build dependencies: a b (>= 1) c"
    packages="$(sed -n 's/.*Unmet build dependencies: //p' <<<"$missing" | sed 's/([^)]*)//g')"
    # shellcheck disable=SC2086
    install $packages
  fi
  # A compiler cache, where there is one, makes a second package build quick; the files are the same.
  if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  fi
  dpkg-buildpackage -b -us -uc -J"$(nproc)"
fi
cd "$out"
changes="$(ls tabulon_"$version"_*.changes)"
lintian --fail-on error --display-info --pedantic "$changes" | tee lintian.txt
echo "package.sh: $(ls "$out"/tabulon_"$version"_*.deb)"
