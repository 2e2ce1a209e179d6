#!/usr/bin/env bash
# Run by test.sh inside xvfb-run: starts tabulon.exe under Wine, screenshots its main window, opens
# the first recent folder from the «Файл» menu, screenshots again and closes the window the way a
# user does (WM_CLOSE), so that the program writes its settings. On the way it opens the print
# dialog once. Leaves main.png, demo.png, print.png and
# "closed" in the folder given. The third argument is what the title holds once the folder is open
# (default: demo).
set -u
program="$1"
cd "$2" || exit 1
opened="${3:-demo}"

wait_window() { # a window title pattern; seconds. Prints the first shown window whose title matches.
  # Only windows that are mapped: Qt and Wine keep hidden windows of their own, some with a title.
  local i found
  for ((i = 0; i < $2; ++i)); do
    found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 1
  done
  return 1
}

wait_painted() { # a window; seconds. Waits until the program has drawn all of it.
  # Wine maps a window before the program paints it, and an unpainted part is black. The program's
  # windows are light grey or white: the window shrunk to 8×8 cells has no dark cell once painted.
  local i darkest
  for ((i = 0; i < $2; ++i)); do
    darkest="$(import -window "$1" -colorspace Gray -resize '8x8!' -format '%[fx:round(100*minima)]' info: 2>/dev/null)"
    [ "${darkest:-0}" -ge 50 ] && return 0
    sleep 1
  done
  return 1
}

# The wineserver that the commands before this session (installer, console program, reg) leave
# running for a few seconds started its desktop process with no X display, and that one gives the
# screen as 1024×768. A program that joins it draws only the part of its window within those 1024
# pixels; the rest stays black. So that server ends first, and the program starts a new one here.
wineserver -w

# A window manager, so that windows are drawn where a screenshot sees them and a close request
# reaches the program as WM_CLOSE.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  sleep 1
fi
wine "$program" &
pid=$!
# The first start in a new prefix is slow (Wine sets up its fonts and registry): minutes, not seconds.
if window="$(wait_window '^Графики' 180)" && wait_painted "$window" 60; then
  import -window root main.png
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 1
  # Alt to the menu bar, Down opens «Файл», "1" is the first recent folder.
  xdotool key --delay 300 alt Down 1
  if ! wait_window "Графики .*$opened" 30 >/dev/null; then
    # Else a click on «Файл», the first item of the menu bar at the window's top left.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 20)) $((Y + 10)) click 1 sleep 1 key 1
  fi
  if demo="$(wait_window "Графики .*$opened" 60)" && wait_painted "$demo" 60; then
    # The title changes as the folder is read; the grid is drawn a moment later.
    sleep 3
    import -window root demo.png
    # «Печать» is the third button of the first tool bar: the print dialog lists the templates of
    # the report folder the program chose (print.png), and Escape closes it.
    eval "$(xdotool getwindowgeometry --shell "$demo")"
    xdotool mousemove $((X + 66)) $((Y + 17)) click 1
    if print="$(wait_window '^Печать$' 30)" && wait_painted "$print" 30; then
      import -window root print.png
      xdotool windowactivate --sync "$print" 2>/dev/null
      xdotool key Escape
      sleep 1
    else
      import -window root noprint.png
    fi
  fi
fi
# What the screen showed, when a screenshot was not taken, to see why.
[ -f demo.png ] || import -window root unpainted.png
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
