#!/usr/bin/env bash
# A quick check of the Windows-only sources without the cross-built Qt (which takes hours to build):
# compiles each *_windows.cpp with the MinGW compiler against Windows' own headers and this
# machine's Qt headers, without linking. Catches what a Linux build never compiles: a wrong Win32
# call, a missing include, a signature that drifted from its header.
#   bash tools/windows/check-sources.sh      (needs g++-mingw-w64-x86-64-posix and qt6-base-dev)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || { echo "missing $cxx (apt-get install g++-mingw-w64-x86-64-posix)" >&2; exit 2; }
qt=/usr/include/x86_64-linux-gnu/qt6
status=0
while IFS= read -r file; do
  # Qt's headers are Linux's: their dllimport warnings say nothing about our code.
  out="$("$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wno-attributes -DUNICODE -D_UNICODE \
    -DTABULON_VERSION='"0.0.0"' -DTABULON_VERSION_MAJOR=0 -DTABULON_VERSION_MINOR=0 -DTABULON_VERSION_PATCH=0 \
    -I "$root/src" -I "$qt" -I "$qt/QtCore" -I "$qt/QtGui" -I "$qt/QtWidgets" "$file" 2>&1 | grep -v "^$qt\|^In file included\|^ *from \|^ *[0-9]* |\|^ *|" || true)"
  if [ -n "$out" ]; then
    echo "== ${file#$root/}"; echo "$out"; status=1
  else
    echo "ok   ${file#$root/}"
  fi
done < <(find "$root/src" -name '*_windows.cpp' | sort)
exit $status
