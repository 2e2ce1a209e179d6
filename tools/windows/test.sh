#!/usr/bin/env bash
# Checks the Windows build under Wine; not part of CI (build it first: bash tools/windows/build.sh).
# Installs TabulonSetup silently into a Wine prefix of its own and checks the installed program
# against the Linux build: tabulon-cli check, resave and report on the demo folder (and on a folder
# whose path has Cyrillic letters and spaces), then the windowed program on a virtual X server
# (screenshots) with a program folder the user cannot write, the registry values it leaves behind,
# and an uninstall that keeps the user's own templates.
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
# A client's folder as users name them: Cyrillic letters and spaces all along the path.
client="$work/Данные заказчика/График ООО Ромашка"
mkdir -p "$(dirname "$client")"
cp -r "$root/examples/demo" "$client"
# Both run here on the same relative folder, so their output can be the same to the byte.
"$lcli" check demo >check-linux.txt; echo "exit $?" >>check-linux.txt
wcli check demo >check-windows.txt; echo "exit $?" >>check-windows.txt
result "check prints the same as on Linux" cmp -s check-linux.txt check-windows.txt
sed 's/^/      /' check-windows.txt

"$lcli" resave demo --to resaved-linux >/dev/null
wcli resave demo --to resaved-windows >/dev/null
result "resave on Windows: byte-identical to the demo" diff -r demo resaved-windows
result "resave on Windows: byte-identical to Linux's" diff -r resaved-linux resaved-windows
wcli check "$(winepath -w "$client")" >check-client.txt; echo "exit $?" >>check-client.txt
result "check of a folder on a Cyrillic path with spaces" cmp -s check-linux.txt check-client.txt
wcli resave "$(winepath -w "$client")" --to "$(winepath -w "$work/Данные заказчика/Копия графика")" >/dev/null
result "resave from and to Cyrillic paths with spaces: byte-identical" diff -r demo "$work/Данные заказчика/Копия графика"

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
# A recent folder to open from the menu: the client's folder on its Cyrillic path, by its Windows path.
# The list is comma text: a path with spaces stands in quotes.
demo="$(winepath -w "$client")"
wine reg add "$key" /v MRUList /t REG_SZ /d "\"$demo\"" /f >/dev/null
# As for a user without administrator rights, the program's folder cannot be written (immutable even
# for root, who runs this): the templates must come from the user's own folder, filled on first use.
appdata="$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")"
rm -rf "$appdata/Tabulon" # the prefix is kept between runs: the folder is filled afresh
chattr +i "$prog"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/tools/windows/gui-session.sh" "$prog/tabulon.exe" "$work" "Ромашка"
chattr -i "$prog"
result "the main window showed (screenshot main.png)" test -s main.png
result "the demo opened from the recent list (screenshot demo.png)" test -s demo.png
result "the program closed by itself" test -f closed
result "the print dialog showed (screenshot print.png)" test -s print.png
seeded() { # every shipped template is in the user's folder
  local t
  for t in "$out/Tabulon/"*.frf; do cmp -s "$t" "$appdata/Tabulon/Отчеты/$(basename "$t")" || return 1; done
}
result "a read-only program folder: the $(ls "$out/Tabulon/"*.frf | wc -l) templates copied into the user's folder" seeded

wine reg query "$key" /s | tr -d '\r' >registry.txt
sed 's/^/      /' registry.txt
# The console shows Cyrillic as "?": the values are read from an export (UTF-16), where a backslash
# and a quote are written escaped.
wine reg export "$key" registry.reg /y >/dev/null 2>&1
iconv -f UTF-16 -t UTF-8 registry.reg | tr -d '\r' >registry-utf8.txt
reg_text() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
result "MRUList: \"$demo\"" grep -qF "\"MRUList\"=\"$(reg_text "\"$demo\"")\"" registry-utf8.txt
result "Path: $demo" grep -qF "\"Path\"=\"$(reg_text "$demo")\"" registry-utf8.txt
result "the layout: Toolbars and Size REG_BINARY, State REG_SZ" \
  bash -c "grep -qE '^\s+Toolbars\s+REG_BINARY' registry.txt && grep -qE '^\s+Size\s+REG_BINARY' registry.txt && grep -qE '^\s+State\s+REG_SZ' registry.txt"
result "a grid's Layout REG_BINARY in a key of its own" grep -qE '^\s+Layout\s+REG_BINARY' registry.txt

# Templates the user made: one saved into the program's folder, one in the user's own folder.
mkdir -p "$appdata/Tabulon/Отчеты"
cp "$prog/Перечень СИ по графику.frf" "$prog/Мой шаблон.frf"
cp "$prog/Перечень СИ по графику.frf" "$appdata/Tabulon/Отчеты/Мой шаблон.frf"
wine "$prog/Uninstall.exe" /S
sleep 2
wineserver -w
result "the uninstaller removes the program and its Start-menu entry" \
  test ! -e "$prog/tabulon.exe" -a ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Графики.lnk"
result "the user's own templates stay after the uninstall" \
  test -f "$prog/Мой шаблон.frf" -a -f "$appdata/Tabulon/Отчеты/Мой шаблон.frf"

echo "== output in $work"
if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
