#!/usr/bin/env bash
# Kills a save at random moments and checks that no file is ever left half written.
#
#   tools/killtest.sh [RUNS] [SCHEDULE_ROWS] [SERIALS]      (default 200 30000 150000)
#
# A generated folder (NEW) is saved with `tabulon-cli resave NEW --to TARGET` into a folder that
# holds an older, different version (OLD). Each run starts from a fresh copy of OLD, starts the
# save, kills it with SIGKILL after a random delay (mostly while the files are written), and then
# checks that every table file in TARGET is byte for byte the old or the new version, and that
# TARGET loads with nothing skipped (tabulon-cli check). Hidden temporary files a killed save
# leaves behind (.NAME.new-*, .NAME.old-*) are counted and removed. Not part of the test suite: it
# takes minutes. Environment: TABULON_BUILD_DIR (default build/), KEEP=1 keeps the work folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TABULON_BUILD_DIR:-$root/build}"
gen="$build/tools/gen/tabulon-gen"
cli="$build/tools/cli/tabulon-cli"
runs="${1:-200}"
schedule="${2:-30000}"
serials="${3:-150000}"
for tool in "$gen" "$cli"; do
  [ -x "$tool" ] || { echo "killtest: $tool is missing; build first (tools/build.sh)" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tabulon-killtest.XXXXXX")"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
# A private copy, so that a rebuild meanwhile does not pull the program away.
cp "$cli" "$work/tabulon-cli"
cli="$work/tabulon-cli"
files=(measure_types.txt instrument_categories.txt instruments.txt maintenance_types.txt service_places.txt
       si_categories.txt clients_branchs.txt services.txt schedule.txt vendor_numbers.txt)

"$gen" "$work/new" --schedule "$schedule" --serials "$serials" --seed 11 >/dev/null
"$gen" "$work/old" --schedule "$((schedule / 2))" --serials "$((serials / 2))" --seed 7 >/dev/null
# What a whole save writes, for comparison; how long loading takes, and loading and saving.
start=$(date +%s%N)
"$cli" check "$work/new" >/dev/null
load_ns=$(( $(date +%s%N) - start ))
start=$(date +%s%N)
"$cli" resave "$work/new" --to "$work/expected" >/dev/null
full_ns=$(( $(date +%s%N) - start ))
# Kills land from a little before the end of loading to a little after the whole run, where the
# files are written and renamed.
from_ns=$(( load_ns * 8 / 10 ))
span_ns=$(( full_ns * 12 / 10 - from_ns ))
for f in "${files[@]}"; do
  cmp -s "$work/old/$f" "$work/expected/$f" && { echo "killtest: old and new $f are equal" >&2; exit 2; }
done
echo "killtest: $runs runs; loading takes $((load_ns / 1000000)) ms, loading and saving $((full_ns / 1000000)) ms"

all_old=0 all_new=0 mixed=0 leftovers=0 bad=0
for ((run = 1; run <= runs; run++)); do
  rm -rf "$work/target"
  cp -a "$work/old" "$work/target"
  delay_ns=$(( from_ns + (RANDOM * 32768 + RANDOM) % (span_ns + 1) ))
  "$cli" resave "$work/new" --to "$work/target" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  olds=0 news=0
  for f in "${files[@]}"; do
    if cmp -s "$work/target/$f" "$work/old/$f"; then
      olds=$((olds + 1))
    elif cmp -s "$work/target/$f" "$work/expected/$f"; then
      news=$((news + 1))
    else
      echo "killtest: run $run (after $((delay_ns / 1000000)) ms): $f is neither the old nor the new version" >&2
      bad=$((bad + 1))
    fi
  done
  if ! "$cli" check "$work/target" >/dev/null 2>"$work/check.err"; then
    echo "killtest: run $run: the folder does not load cleanly: $(head -c 300 "$work/check.err")" >&2
    bad=$((bad + 1))
  fi
  left=$(find "$work/target" -maxdepth 1 \( -name '.*.new-*' -o -name '.*.old-*' \) | wc -l)
  leftovers=$((leftovers + left))
  if ((olds == ${#files[@]})); then all_old=$((all_old + 1))
  elif ((news == ${#files[@]})); then all_new=$((all_new + 1))
  else mixed=$((mixed + 1)); fi
done
echo "killtest: all old $all_old, all new $all_new, some old and some new $mixed," \
     "hidden temporary files left behind $leftovers, damaged $bad"
[ "$bad" -eq 0 ]
