#!/usr/bin/env bash
# Run by hand, not in CI: drives the program under a real X server with a window manager
# (xvfb-run + openbox + xdotool) through the serial-number window, as a user does, and checks the
# files it saves.
#
#   tools/xtest/serialfocus.sh [path to tabulon] [folder for screenshots]
#
# 1. A box answered in the serial-number window gives the keys back to it: F8, «Нет»; F8, «Да»;
#    Ctrl+S. One serial number is gone from vendor_numbers.txt, schedule.txt keeps every row.
# 2. Printing leaves the grid on its row: a number typed before the print dialog and one typed after
#    it (in the window opened again from the grid) land in the same line of vendor_numbers.txt.
# 3. F3 on a full serial-number list says so, and the digits typed next change no number.
# Screenshots of each step go to the folder given (default: a temporary folder, printed at the end).
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="${1:-${TABULON_BUILD_DIR:-$root/build}/src/app/tabulon}"
shots="${2:-}"

source "$root/tools/xtest/xsession.sh"
xsession_start serialfocus 1280x900 iconv

# ------------------------------------------------------------------ inside the X server

openbox >/dev/null 2>&1 &
wm=$!
sleep 1


# ------------------------------------------------------------------ 1. boxes give the keys back

if start focus; then
  before_schedule="$(lines "$folder/schedule.txt" | wc -l)"
  before_serials="$(lines "$folder/vendor_numbers.txt" | wc -l)"
  check "the serial-number window opens" open_serials
  check "it takes the keys" test "$(active_title)" = "Заводские номера"
  shot focus-1-opened
  key F8
  check "F8 asks" shows '^Внимание$' 5
  shot focus-2-question
  key Return # «Нет», the default
  check "the box closes" gone '^Внимание$' 5
  check "«Нет» gives the keys back to the serial-number window" test "$(active_title)" = "Заводские номера"
  shot focus-3-after-no
  key F8
  check "F8 asks again" shows '^Внимание$' 5
  key alt+Cyrillic_de # «&Да»
  gone '^Внимание$' 5 || { key Left space; gone '^Внимание$' 5; }
  shot focus-4-after-yes
  check "the keys are still in the serial-number window" test "$(active_title)" = "Заводские номера"
  save
  shot focus-5-saved
  check "one serial number is deleted" test "$(lines "$folder/vendor_numbers.txt" | wc -l)" -eq $((before_serials - 1))
  check "every schedule row is kept" test "$(lines "$folder/schedule.txt" | wc -l)" -eq "$before_schedule"
  stop
fi

# ------------------------------------------------------------------ 2. printing keeps the row

changed_lines() { diff <(lines "$root/examples/demo/vendor_numbers.txt") <(lines "$folder/vendor_numbers.txt") | grep -c '^>'; }
if start print; then
  key Down Down Down
  check "the serial-number window opens" open_serials
  xdotool type --delay 120 9990001
  key Return
  shot print-1-typed
  xdotool windowactivate --sync "$main" 2>/dev/null
  key alt Down Up Up Up Return # «Файл», from «Открыть» up past «Выход» and the recent folder to «Печать»
  check "the print dialog opens" shows '^Печать$' 10
  shot print-2-dialog
  key Escape
  check "the print dialog closes" gone '^Печать$' 5
  xdotool windowactivate --sync "$main" 2>/dev/null
  key Home End Left Return # closes the serial-number window
  gone '^Заводские номера$' 5
  check "it opens again on the grid's row" open_serials
  xdotool type --delay 120 9990002
  key Return
  save
  shot print-3-saved
  check "one serial number changed" test "$(changed_lines)" -eq 1
  check "it is the one typed last, in place of the first" grep -q '|9990002|' <(lines "$folder/vendor_numbers.txt")
  check "the first number typed is not left in another row" test -z "$(grep '|9990001|' <(lines "$folder/vendor_numbers.txt"))"
  stop
fi

# ------------------------------------------------------------------ 3. a full list

if start full; then
  key ctrl+Home # the demo's first row holds as many numbers as its count
  check "the serial-number window opens" open_serials
  key F3
  check "F3 says the list is full" shows '^Графики$' 5
  shot full-1-message
  key Return
  check "the box closes" gone '^Графики$' 5
  xdotool type --delay 120 5550001
  key Return
  save
  shot full-2-saved
  check "no serial number changed" test "$(changed_lines)" -eq 0
  stop
fi

kill "$wm" 2>/dev/null
[ $fail -eq 0 ] && echo "all passed" || echo "some failed"
exit $fail
