#!/usr/bin/env bash
# Builds the Debian package tabulon_<version>_amd64.deb (with tabulon-dbgsym beside it) from this
# CMake project with debian/ and debhelper, checks it with lintian, and leaves both in build-deb/
# (or $TABULON_DEB_DIR). The version is the CMake project's; the build deps are installed first.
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

cd "$src"
if ! missing="$(dpkg-checkbuilddeps 2>&1)"; then
  # "dpkg-checkbuilddeps: error: Unmet build dependencies: a b (>= 1) c"
  packages="$(sed -n 's/.*Unmet build dependencies: //p' <<<"$missing" | sed 's/([^)]*)//g')"
  # shellcheck disable=SC2086
  install $packages
fi
# The tests are not built in the package (debian/rules): CI runs them.
export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
# A compiler cache, where there is one, makes a second package build quick; the files are the same.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
dpkg-buildpackage -b -us -uc -J"$(nproc)"
cd "$out"
changes="$(ls tabulon_"$version"_*.changes)"
lintian --fail-on error --display-info --pedantic "$changes" | tee lintian.txt
echo "package.sh: $(ls "$out"/tabulon_"$version"_*.deb)"
