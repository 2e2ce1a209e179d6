#!/usr/bin/env bash
# Run by hand, not in CI: drives the program under a real X server with a window manager
# (xvfb-run + openbox + xdotool) through «Свойства графика», as a user does, and checks the
# config.ini it saves.
#
#   tools/xtest/properties.sh [path to tabulon] [folder for screenshots]
#
# A double click on the status bar's client panel opens the dialog with the folder's values; an
# empty client is refused as it is typed; a new client and year are taken with Enter, the status
# bar shows them, Ctrl+Z takes them back and Ctrl+Y again; Ctrl+S writes them into config.ini.
# Screenshots of each step go to the folder given (default: a temporary folder, printed at the end).
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="${1:-${TABULON_BUILD_DIR:-$root/build}/src/app/tabulon}"
shots="${2:-}"

source "$root/tools/xtest/xsession.sh"
xsession_start properties 1280x900 iconv

# ------------------------------------------------------------------ inside the X server

openbox >/dev/null 2>&1 &
wm=$!
sleep 1
# A Russian layout beside the Latin one: xdotool then types Cyrillic through keys the layout has,
# where a key it remaps for each letter loses some of them.
setxkbmap -layout us,ru 2>/dev/null


# ------------------------------------------------------------------ the dialog and the status bar

# Where a status panel lies: the first (the year) is 50 pixels wide, the second (the client) 200.
# Under openbox the geometry xdotool gives lies 20 pixels below the window's client area, as the
# grid click of serialfocus.sh also reckons; the panels' middle is 11 pixels above its bottom.
panel_click() { # panel number
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local x=$((X + 30)) y=$((Y + HEIGHT - 31))
  [ "$1" -eq 1 ] && x=$((X + 150))
  xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
  sleep 1
}
ini() { iconv -f cp1251 -t utf-8 "$folder/config.ini" | tr -d '\r'; }

if start props; then
  shot props-0-opened
  key alt Down # «Файл»: the command stands after the save commands
  shot props-0-file-menu
  key Escape Escape
  panel_click 1
  dialog="$(wait_window '^Свойства графика$' 10)"
  check "a double click on the client panel opens «Свойства графика»" test -n "$dialog"
  shot props-1-dialog
  key ctrl+a BackSpace
  shot props-2-no-client
  xdotool type --delay 80 'ООО «Ромашка»'
  key Tab ctrl+a
  xdotool type --delay 120 2028
  sleep 0.5
  shot props-3-typed
  key Return
  check "Enter takes the values" gone '^Свойства графика$' 5
  sleep 0.5
  shot props-4-status-bar
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x60+${X}+$((Y + HEIGHT - 80))" "$SHOTS/props-5-status-bar-close.png"
  key ctrl+z
  shot props-6-undone
  key ctrl+y
  shot props-7-redone
  key ctrl+s
  sleep 1
  check "config.ini holds the new year" grep -qx 'year=2028' <(ini)
  check "and the new client" grep -qx 'client=ООО «Ромашка»' <(ini)
  panel_click 0
  check "a double click on the year panel opens it too" shows '^Свойства графика$' 10
  shot props-8-again
  key Escape
  check "Escape closes it" gone '^Свойства графика$' 5
  stop
fi

kill "$wm" 2>/dev/null
[ $fail -eq 0 ] && echo "all passed" || echo "some failed"
exit $fail
