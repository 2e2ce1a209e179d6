#!/usr/bin/env bash
# Checks the Windows build under Wine; not part of CI (build it first: bash tools/windows/build.sh).
# Installs TabulonSetup silently into a Wine prefix of its own and checks the installed program
# against the Linux build: tabulon-cli check, resave and report on the demo folder, then the windowed
# program on a virtual X server (screenshots) and the registry values it leaves behind.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${TABULON_WINDOWS_BUILD:-$root/build-windows}"
linux="${TABULON_BUILD_DIR:-$root/build}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in wine wine64 xvfb xauth imagemagick xdotool openbox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

setup="$(ls "$out"/TabulonSetup-*.exe 2>/dev/null | tail -n 1)"
[ -n "$setup" ] || { echo "no installer in $out: run bash tools/windows/build.sh" >&2; exit 1; }
# The Linux side is built from the same sources every time (incrementally): a tool left from an
# older checkout would compare against what the Windows build no longer is.
TABULON_BUILD_DIR="$linux" bash "$root/tools/build.sh" >/dev/null || { echo "the Linux build failed" >&2; exit 1; }
lcli="$linux/tools/cli/tabulon-cli"

export WINEPREFIX="$out/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$out/test"
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

failures=0
result() { # name, then the command that must succeed
  local name="$1"
  shift
  if "$@"; then echo "ok    $name"; else echo "FAIL  $name"; failures=$((failures + 1)); fi
}

echo "== installing $(basename "$setup") into $WINEPREFIX"
wineboot -i >/dev/null 2>&1
wine "$setup" /S
wineserver -w
prog="$WINEPREFIX/drive_c/Program Files/Tabulon"
result "installed into Program Files, with an uninstaller" test -f "$prog/tabulon.exe" -a -f "$prog/Uninstall.exe"
result "Start-menu entry «Графики»" test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Графики.lnk"
result "file version 1.0.0.9 in tabulon.exe" grep -q "1.0.0.9" <(strings -el "$prog/tabulon.exe")
# pipefail: the status is the program's. The console ends lines with CR LF; the text is compared.
wcli() { wine "$prog/tabulon-cli.exe" "$@" | tr -d '\r'; }

cp -r "$root/examples/demo" demo
# Both run here on the same relative folder, so their output can be the same to the byte.
"$lcli" check demo >check-linux.txt; echo "exit $?" >>check-linux.txt
wcli check demo >check-windows.txt; echo "exit $?" >>check-windows.txt
result "check prints the same as on Linux" cmp -s check-linux.txt check-windows.txt
sed 's/^/      /' check-windows.txt

"$lcli" resave demo --to resaved-linux >/dev/null
wcli resave demo --to resaved-windows >/dev/null
result "resave on Windows: byte-identical to the demo" diff -r demo resaved-windows
result "resave on Windows: byte-identical to Linux's" diff -r resaved-linux resaved-windows

pdf_pages() { grep -a -c '^/Type /Page$' "$1"; }
for template in "$root"/examples/reports/*.frf; do
  name="$(basename "$template" .frf)"
  "$lcli" report "$template" demo --format pdf -o "linux-$name.pdf" >/dev/null
  wcli report "$(winepath -w "$prog/$name.frf")" demo --format pdf -o "windows-$name.pdf" >/dev/null
  lp="$(pdf_pages "linux-$name.pdf")"
  wp="$(pdf_pages "windows-$name.pdf")"
  result "report «$name» to PDF: $wp pages on Windows, $lp on Linux" test "$lp" -gt 0 -a "$lp" = "$wp"
done

echo "== the windowed program on a virtual X server"
key='HKCU\Software\ORVEX\Tabulon\Forms\TfmMain'
wine reg delete 'HKCU\Software\ORVEX' /f >/dev/null 2>&1
# A recent folder to open from the menu: the demo, by its Windows path.
demo="$(winepath -w "$work/demo")"
wine reg add "$key" /v MRUList /t REG_SZ /d "$demo" /f >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/tools/windows/gui-session.sh" "$prog/tabulon.exe" "$work"
result "the main window showed (screenshot main.png)" test -s main.png
result "the demo opened from the recent list (screenshot demo.png)" test -s demo.png
result "the program closed by itself" test -f closed

wine reg query "$key" /s | tr -d '\r' >registry.txt
sed 's/^/      /' registry.txt
result "MRUList: REG_SZ $demo" grep -qF "MRUList    REG_SZ    $demo" registry.txt
result "Path: REG_SZ $demo" grep -qF "Path    REG_SZ    $demo" registry.txt
result "the layout: Toolbars and Size REG_BINARY, State REG_SZ" \
  bash -c "grep -qE '^\s+Toolbars\s+REG_BINARY' registry.txt && grep -qE '^\s+Size\s+REG_BINARY' registry.txt && grep -qE '^\s+State\s+REG_SZ' registry.txt"
result "a grid's Layout REG_BINARY in a key of its own" grep -qE '^\s+Layout\s+REG_BINARY' registry.txt

wine "$prog/Uninstall.exe" /S
sleep 2
wineserver -w
result "the uninstaller removes the program and its Start-menu entry" \
  test ! -e "$prog/tabulon.exe" -a ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Графики.lnk"

echo "== output in $work"
if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
