# Sourced by the scripts of this folder: what each of them does under a real X server.
#
#   xsession_start NAME SCREEN TOOL...   outside the X server: checks the tools, makes the work
#                                        folder, and runs the calling script again inside xvfb-run;
#                                        exits with its status. Inside, it returns at once.
# Inside: check, shot, lines, wait_window, gone, shows, key, active_title; $WORK, $SHOTS, $PROGRAM;
# and for a scenario on a copy of the demo folder: start, stop, open_serials, save.

xsession_start() { # name; screen (1280x900); tools...
  [ -n "${TABULON_XTEST_INNER:-}" ] && return 0
  local name="$1" screen="$2" tool work status
  shift 2
  for tool in xvfb-run openbox xdotool import "$@"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
  done
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
  work="$(mktemp -d "/tmp/$name.XXXXXX")"
  [ -n "$shots" ] || shots="$work/shots"
  mkdir -p "$shots"
  export TABULON_XTEST_INNER=1 WORK="$work" SHOTS="$(cd "$shots" && pwd)" PROGRAM="$program"
  xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0"
  status=$?
  echo "screenshots: $SHOTS"
  exit $status
}

fail=0
check() { # description; command...
  local what="$1"
  shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; fail=1; fi
}
shot() { import -window root "$SHOTS/$1.png"; }
lines() { iconv -f cp1251 -t utf-8 "$1" | tr -d '\r'; }
wait_window() { # title pattern; seconds
  local i found
  for ((i = 0; i < $2 * 2; ++i)); do
    found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1)"
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.5
  done
  return 1
}
gone() { # title pattern; seconds
  local i
  for ((i = 0; i < $2 * 2; ++i)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.5
  done
  return 1
}
shows() { wait_window "$@" >/dev/null; } # title pattern; seconds
key() { xdotool key --delay 150 "$@"; sleep 0.7; }
active_title() { xdotool getactivewindow getwindowname 2>/dev/null; }

# A fresh folder and fresh settings for each run, the folder first in the recent list.
start() { open_demo "$1"; } # scenario name (a script may put more around it)
open_demo() { # scenario name
  local dir="$WORK/$1"
  mkdir -p "$dir/config/ORVEX" "$dir/home"
  cp -r "$root/examples/demo" "$dir/demo"
  printf '[Forms]\nTfmMain\\MRUList=%s\n' "$dir/demo" >"$dir/config/ORVEX/Tabulon.conf"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" "$PROGRAM" >"$dir/program.log" 2>&1 &
  pid=$!
  main="$(wait_window '^Графики' 60)" || { echo "FAIL - the main window did not open"; fail=1; return 1; }
  xdotool windowactivate --sync "$main" 2>/dev/null
  sleep 1
  key alt Down 1 # «Файл», the first recent folder
  main="$(wait_window 'Графики .*demo' 60)" || { shot "$1-not-opened"; echo "FAIL - the folder did not open"; fail=1; return 1; }
  sleep 2
  # A click into the grid's first row, as a user starts.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + 90)) $((Y + 153)) click 1
  sleep 0.5
  folder="$dir/demo"
}
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
# Enter on «Заводские номера» of the grid's current row (the column before the last).
open_serials() {
  key Home End Left Return
  wait_window '^Заводские номера$' 10 >/dev/null
}
save() {
  key ctrl+s
  sleep 1
}
