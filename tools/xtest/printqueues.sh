#!/usr/bin/env bash
# Run by hand, not in CI: prints from the program, under a real X server with a window manager
# (xvfb-run + openbox + xdotool), to queues of a CUPS server of this script's own (cupsd in the
# foreground, its socket, spool and logs in a temporary folder; CUPS_SERVER points the program at
# it), and checks that each failed print says so:
#   1. «Выбор принтера» shows the queues' states beside their names.
#   2. A queue that refuses jobs: «Принтер «…» не принимает задания», nothing sent; the same for
#      the grid on screen («Активный список»).
#   3. A queue removed after «Выбор принтера» chose it: «Принтер «…» не найден».
#   4. A stopped queue: the question whether the job may wait in it; «Да» leaves one job queued.
#   5. A queue whose device fails and that gives the job up: told after the print, with the reason.
#
#   tools/xtest/printqueues.sh [path to tabulon] [folder for screenshots]
# Needs cups, cups-client (and cups-pdf for a PDF queue), xvfb, openbox, xdotool, imagemagick.
# Run as root cupsd hands the jobs to the user lp.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="${1:-${TABULON_BUILD_DIR:-$root/build}/src/app/tabulon}"
shots="${2:-}"

source "$root/tools/xtest/xsession.sh"
xsession_start printqueues 1400x900 /usr/sbin/cupsd lpadmin cupsreject cupsdisable lpstat

# ------------------------------------------------------------------ inside the X server

# ---- the CUPS server
cups="$WORK/cups"
mkdir -p "$cups/spool/tmp" "$cups/cache" "$cups/state" "$cups/log"
if [ "$(id -u)" -eq 0 ]; then
  user=lp group=lp system=root
  chmod 755 "$cups"
  chown root:lp "$cups/spool" "$cups/spool/tmp"
  chmod 710 "$cups/spool"
  chmod 770 "$cups/spool/tmp"
else
  user="$(id -un)" group="$(id -gn)" system="$(id -gn)"
fi
cat >"$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
FileDevice Yes
User $user
Group $group
SystemGroup $system
CONF
/usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
cupsd=$!
export CUPS_SERVER="$cups/cups.sock"
for ((i = 0; i < 40; ++i)); do lpstat -r >/dev/null 2>&1 && break; sleep 0.25; done
queue() { lpadmin -p "$1" -E -v "${2:-file:///dev/null}" -m raw 2>/dev/null; }
queue Office_Laser
queue Lab_Printer
lpadmin -p Plotter -E -v serial:/dev/nonexistent-port -m raw -o printer-error-policy=abort-job 2>/dev/null
if [ "$(id -u)" -eq 0 ] && [ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
  lpadmin -p Sklad_PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
else
  queue Sklad_PDF
fi
cupsreject Office_Laser
cupsdisable -r "Нет бумаги" Lab_Printer
jobs_of() { lpstat -W not-completed -o "$1" 2>/dev/null | grep -c "^$1-"; }

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# A fresh folder and fresh settings for each run, the folder first in the recent list; printer is
# the server's default, the printer the program starts with.
start() { # scenario name; printer
  lpadmin -d "$2"
  open_demo "$1"
}
printer_choice() { key alt Down Up Up Up Up Return; } # «Файл» → «Выбор принтера»
# «Файл» → «Печать», the first template of the list, OK.
print_template() {
  xdotool windowactivate --sync "$main" 2>/dev/null
  key alt Down Up Up Up Return
  shows '^Печать$' 10 || return 1
  key Down Down
  key Return
}

# ------------------------------------------------------------------ 1. 2. a queue that refuses jobs

if start refusing Office_Laser; then
  printer_choice
  check "«Выбор принтера» opens" shows '^Выбор принтера$' 10
  xdotool key --delay 150 alt+Down
  sleep 0.7
  shot 1-printer-choice-states
  key Escape Escape
  gone '^Выбор принтера$' 5
  print_template
  check "a refusing queue is reported" shows '^Графики$' 10
  shot 2-refusing-queue
  check "nothing was sent to it" test "$(jobs_of Office_Laser)" -eq 0
  key Return
  gone '^Графики$' 5
  # The grid on screen: «Печать» again, «Активный список», OK.
  gone '^Печать$' 5
  xdotool windowactivate --sync "$main" 2>/dev/null
  key alt Down Up Up Up Return
  dialog="$(wait_window '^Печать$' 10)" && {
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $((X + 14)) $((Y + 166)) click 1
    sleep 0.5
    shot 2b-grid-chosen
    key Return
    check "printing the grid to a refusing queue is reported" shows '^Графики$' 10
    shot 2c-refusing-queue-grid
    key Return
  }
  stop
fi

# ------------------------------------------------------------------ 3. a queue removed after the choice

if start removed Sklad_PDF; then
  printer_choice
  check "«Выбор принтера» opens" shows '^Выбор принтера$' 10
  key Return # OK: Sklad_PDF is the printer of the run
  gone '^Выбор принтера$' 5
  lpadmin -x Sklad_PDF
  print_template
  check "a removed queue is reported" shows '^Графики$' 10
  shot 3-removed-queue
  key Return
  stop
fi

# ------------------------------------------------------------------ 4. a stopped queue

if start stopped Lab_Printer; then
  print_template
  check "a stopped queue asks first" shows '^Печать$' 10
  sleep 1
  shot 4-stopped-queue-question
  key Return # «Да», the default: the job may wait
  sleep 2
  shot 5-stopped-queue-sent
  check "the job waits in the stopped queue" test "$(jobs_of Lab_Printer)" -eq 1
  stop
fi

# ------------------------------------------------------------------ 5. a job given up

if start failing Plotter; then
  print_template
  check "a job the queue gave up is reported" shows '^Графики$' 10
  shot 6-failed-job
  key Return
  stop
fi

kill "$wm" 2>/dev/null
kill "$cupsd" 2>/dev/null
wait "$cupsd" 2>/dev/null
[ $fail -eq 0 ] && echo "all passed" || echo "some failed"
exit $fail
