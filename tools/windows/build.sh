#!/usr/bin/env bash
# Builds the Windows version from Debian 12: a cross-built Qt (kept in a cache folder, built once),
# a static zlib (the sheet reader inflates .xlsx and .ods with it), then tabulon.exe and
# tabulon-cli.exe from this same CMake project, a folder that runs on Windows
# without anything else installed, an NSIS installer and a portable zip.
#
#   bash tools/windows/build.sh [deps|qt|zlib|app|package|all]     (default: all, each step resumes)
#
# TABULON_WINDOWS_CACHE  the Qt and zlib sources, builds and installs (default /var/cache/tabulon-windows)
# TABULON_WINDOWS_BUILD  this project's cross build and its output (default build-windows/)
# TABULON_JOBS           parallel jobs (default: nproc)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/tools/windows"
cache="${TABULON_WINDOWS_CACHE:-/var/cache/tabulon-windows}"
out="${TABULON_WINDOWS_BUILD:-$root/build-windows}"
jobs="${TABULON_JOBS:-$(nproc)}"
mingw=x86_64-w64-mingw32
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

log() { printf '== %s  %s\n' "$(date -u +%H:%M:%S)" "$*"; }

install_deps() {
  local packages=(cmake ninja-build perl xz-utils dpkg-dev g++-mingw-w64-x86-64-posix
                  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n fonts-liberation nsis zip)
  local missing=() p update=""
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # apt-get source needs a deb-src entry for the archive the binary packages come from.
  if ! grep -rqs '^\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding deb-src for bookworm"
    $sudo tee /etc/apt/sources.list.d/tabulon-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    update=yes
  fi
  if ((${#missing[@]})) || [ -n "$update" ]; then
    $sudo apt-get update
  fi
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The host's Qt version: the cross Qt must match it, since its moc, rcc and uic do the host's work.
qt_version() { dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//; s/-.*//'; }

qt_prefix() { echo "$cache/qt-$(qt_version)-mingw"; }

build_qt() {
  local version prefix src build
  version="$(qt_version)"
  prefix="$(qt_prefix)"
  if [ -f "$prefix/.complete" ]; then
    log "Qt $version for Windows: cached in $prefix"
    return
  fi
  $sudo mkdir -p "$cache"
  [ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"
  src="$cache/src/qtbase-everywhere-src-$version"
  if [ ! -f "$src/CMakeLists.txt" ]; then
    log "fetching the qt6-base $version source"
    mkdir -p "$cache/src"
    (cd "$cache/src" && apt-get source --download-only "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
    # The upstream tarball alone: Debian's patches are about Linux packaging.
    tar -C "$cache/src" -xf "$cache"/src/qt6-base_"$version"*.orig.tar.xz
  fi
  # Qt 6.4 leaves its dynamic OpenGL switch on with OpenGL off, and the Windows platform plugin
  # then reaches for OpenGL classes that were not built: guard both places by OpenGL as well.
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
  build="$cache/qt-$version-build"
  # A copy of the toolchain file in the cache: the same path from whichever checkout builds.
  cp "$here/mingw-w64.cmake" "$cache/mingw-w64.cmake"
  # Only what the program links (Core, Gui, Widgets, PrintSupport) and the platform plugins; the
  # tablet support needs a header Debian strips from the source. Direct2D stays: Qt 6.4 builds its
  # DirectWrite font engine, which printing needs, only along with it.
  local options=(
    -DCMAKE_TOOLCHAIN_FILE="$cache/mingw-w64.cmake"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_direct2d=ON -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
    -DFEATURE_glib=OFF -DFEATURE_pkg_config=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF
  )
  # Configured again only when the options changed: a configure of Qt takes minutes.
  if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/tabulon-options" 2>/dev/null)" != "${options[*]}" ]; then
    log "configuring Qt $version for $mingw"
    cmake -S "$src" -B "$build" -G Ninja "${options[@]}"
    printf '%s' "${options[*]}" >"$build/tabulon-options"
  fi
  log "building Qt $version for $mingw (-j$jobs; resumes where it stopped)"
  cmake --build "$build" --parallel "$jobs"
  cmake --install "$build"
  touch "$prefix/.complete"
  log "Qt $version for Windows installed in $prefix"
}

# zlib for the sheet reader: Qt is built with its own copy inside QtCore, which it does not export
# for others, so the program links a static zlib of its own. Built from Debian's source of the
# installed zlib1g (the same deb-src that the Qt source comes from); when apt-get source cannot
# get it, from the copy in Qt's source tree (qtbase/src/3rdparty/zlib), unpacked by the Qt step.
zlib_version() { dpkg-query -W -f='${Version}' zlib1g; }

zlib_prefix() { echo "$cache/zlib-$(zlib_version | sed 's/^[0-9]*://; s/-[^-]*$//')-mingw"; }

build_zlib() {
  local prefix src build f objects=()
  prefix="$(zlib_prefix)"
  if [ -f "$prefix/.complete" ]; then
    log "zlib for Windows: cached in $prefix"
    return
  fi
  $sudo mkdir -p "$cache/src"
  [ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"
  src="$cache/src/zlib-debian"
  if [ ! -f "$src/inflate.c" ]; then
    rm -rf "$src"
    if (cd "$cache/src" && apt-get source --download-only "zlib=$(zlib_version)") && ls "$cache"/src/zlib_*.orig.tar.* >/dev/null 2>&1; then
      mkdir -p "$src"
      # The upstream tarball alone, as for Qt: the Debian patches are about packaging.
      tar -C "$src" --strip-components=1 -xf "$(ls "$cache"/src/zlib_*.orig.tar.* | head -1)"
    else
      src="$(ls -d "$cache"/src/qtbase-everywhere-src-*/src/3rdparty/zlib/src 2>/dev/null | head -1)"
      log "apt-get source zlib failed: building Qt's copy in ${src:-(none: run '$0 qt' first)}"
    fi
  fi
  if [ -z "$src" ] || [ ! -f "$src/inflate.c" ] || [ ! -f "$src/zconf.h" ]; then
    echo "no zlib source for the Windows build" >&2
    exit 1
  fi
  log "building zlib for $mingw from $src"
  build="$cache/zlib-build"
  rm -rf "$build" "$prefix"
  mkdir -p "$build" "$prefix/include" "$prefix/lib"
  # The library's sources as zlib's own win32/Makefile.gcc lists them; the gz* files only where
  # the copy has them (Qt's leaves them out).
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    [ -f "$src/$f.c" ] || continue
    "$mingw-gcc-posix" -O2 -Wall -I"$src" -c "$src/$f.c" -o "$build/$f.o"
    objects+=("$build/$f.o")
  done
  "$mingw-ar" rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  touch "$prefix/.complete"
  log "zlib for Windows installed in $prefix"
}

# The DLLs a program or library needs that do not come with Windows, found among Qt's and MinGW's,
# copied next to it, and theirs in turn.
copy_dlls() {
  local dest="$1" file dll found dir
  shift
  local search=("$(qt_prefix)/bin" "$(dirname "$($mingw-g++-posix -print-libgcc-file-name)")" "/usr/$mingw/lib")
  local queue=("$@")
  while ((${#queue[@]})); do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    for dll in $($mingw-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
      [ -e "$dest/$dll" ] && continue
      found=""
      for dir in "${search[@]}"; do
        [ -f "$dir/$dll" ] && { found="$dir/$dll"; break; }
      done
      [ -n "$found" ] || continue # a DLL of Windows itself
      cp "$found" "$dest/"
      queue+=("$dest/$dll")
    done
  done
}

build_app() {
  local qt
  qt="$(qt_prefix)"
  [ -f "$qt/.complete" ] || { echo "no Qt for Windows in $qt: run '$0 qt' first" >&2; exit 1; }
  local zlib
  zlib="$(zlib_prefix)"
  [ -f "$zlib/.complete" ] || { echo "no zlib for Windows in $zlib: run '$0 zlib' first" >&2; exit 1; }
  log "cross-building tabulon.exe and tabulon-cli.exe into $out/build"
  cmake -S "$root" -B "$out/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$qt" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$zlib/lib/libz.a" \
    -DCMAKE_BUILD_TYPE=Release -DTABULON_BUILD_TESTS=OFF -DTABULON_BUILD_BENCH=OFF \
    -DTABULON_QT_TRANSLATIONS_DIR=/usr/share/qt6/translations
  cmake --build "$out/build" --parallel "$jobs"

  local app="$out/Tabulon"
  log "gathering the program folder $app"
  rm -rf "$app"
  cmake --install "$out/build" --prefix "$app"
  # Qt finds its plugins in these folders beside the program.
  local plugin
  # qoffscreen: tabulon-cli lays out reports with it, on the same font files as on Linux.
  for plugin in platforms/qwindows.dll platforms/qoffscreen.dll printsupport/windowsprintersupport.dll \
                styles/qwindowsvistastyle.dll imageformats/qico.dll imageformats/qgif.dll imageformats/qjpeg.dll; do
    [ -f "$qt/plugins/$plugin" ] || continue
    mkdir -p "$app/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$app/$plugin"
  done
  copy_dlls "$app" "$app"/*.exe "$app"/*/*.dll
  $mingw-strip --strip-unneeded "$app"/*.exe "$app"/*.dll "$app"/*/*.dll
}

project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt"; }

make_package() {
  local version
  version="$(project_version)"
  log "portable zip and installer of version $version"
  rm -f "$out/Tabulon-$version-portable.zip" "$out/TabulonSetup-$version.exe"
  (cd "$out" && zip -qr9 "Tabulon-$version-portable.zip" Tabulon)
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE="$out/Tabulon" \
    -DOUTFILE="$out/TabulonSetup-$version.exe" -DICON="$root/src/app/icons/tabulon.ico" "$here/installer.nsi"
  ls -l "$out/TabulonSetup-$version.exe" "$out/Tabulon-$version-portable.zip"
}

case "${1:-all}" in
  deps) install_deps ;;
  qt) install_deps; build_qt ;;
  zlib) install_deps; build_zlib ;;
  app) build_app ;;
  package) build_app; make_package ;;
  all) install_deps; build_qt; build_zlib; build_app; make_package ;;
  *) echo "usage: $0 [deps|qt|zlib|app|package|all]" >&2; exit 2 ;;
esac
