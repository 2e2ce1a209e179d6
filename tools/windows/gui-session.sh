#!/usr/bin/env bash
# Run by test.sh inside xvfb-run: starts tabulon.exe under Wine, screenshots its main window, opens
# the first recent folder from the «Файл» menu, screenshots again and closes the window the way a
# user does (WM_CLOSE), so that the program writes its settings. Leaves main.png, demo.png and
# "closed" in the folder given.
set -u
program="$1"
cd "$2" || exit 1

wait_window() { # a window title pattern; seconds
  local i
  for ((i = 0; i < $2; ++i)); do
    xdotool search --name "$1" 2>/dev/null | head -n 1 && return 0
    sleep 1
  done
  return 1
}

# A window manager, so that windows are drawn where a screenshot sees them and a close request
# reaches the program as WM_CLOSE.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  sleep 1
fi
wine "$program" &
pid=$!
if window="$(wait_window '^Графики' 90)"; then
  sleep 5
  import -window root main.png
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  sleep 1
  # Alt to the menu bar, Down opens «Файл», "1" is the first recent folder.
  xdotool key --delay 300 alt Down 1
  if ! wait_window 'Графики .*demo' 30 >/dev/null; then
    # Else a click on «Файл», the first item of the menu bar at the window's top left.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 20)) $((Y + 10)) click 1 sleep 1 key 1
  fi
  if wait_window 'Графики .*demo' 60 >/dev/null; then
    sleep 5
    import -window root demo.png
  fi
fi
# Closed as a user closes it: Alt+F4 on the main window (the program asks nothing: no changes).
if [ -n "${window:-}" ]; then
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers alt+F4
fi
for ((i = 0; i < 30; ++i)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
kill -0 "$pid" 2>/dev/null && wine taskkill /im tabulon.exe >/dev/null 2>&1
for ((i = 0; i < 60; ++i)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
if kill -0 "$pid" 2>/dev/null; then
  import -window root stuck.png
  wine taskkill /f /im tabulon.exe >/dev/null 2>&1
else
  touch closed
fi
wineserver -w
