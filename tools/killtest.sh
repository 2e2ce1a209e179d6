#!/usr/bin/env bash
# Kills a save at random moments and checks that no file is ever left half written.
#
#   tools/killtest.sh [--burst] [RUNS] [SCHEDULE_ROWS] [SERIALS]      (default 200 30000 150000)
#
# With --burst every kill is aimed at the renames: the save runs under strace, which makes each
# link and rename 20 ms slower (the burst otherwise passes in well under a millisecond), the
# script waits for the save's record (.tabulon.save) to appear and kills after a random part of
# the time the record stays. A folder may then be part old, part new; the next open (tabulon-cli
# check) must make it all old or all new and say in its report that the cut save was finished or
# undone.
#
# A generated folder (NEW) is saved with `tabulon-cli resave NEW --to TARGET` into a folder that
# holds an older, different version (OLD). Each run starts from a fresh copy of OLD, starts the
# save, kills it with SIGKILL after a random delay (mostly while the files are written), and then
# checks that every table file in TARGET is byte for byte the old or the new version, and that
# TARGET loads with nothing skipped (tabulon-cli check) and is then all old or all new. Hidden
# temporary files a killed save leaves behind (.NAME.new-*, .NAME.old-*) and save records are
# counted after that open. Not part of the test suite: it takes minutes. KILLTEST_LOG=FILE gets a
# line for every run. Environment: TABULON_BUILD_DIR (default build/), KEEP=1 keeps the work folder.
set -euo pipefail

burst=0
if [ "${1:-}" = --burst ]; then burst=1; shift; fi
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

# A pause of a fraction of a millisecond without starting a process: a read that times out.
mkfifo "$work/pause"
exec {pause_fd}<>"$work/pause"
pause_us() { read -r -t "$(printf '0.%06d' "$1")" -u "$pause_fd" _ || true; }
# Waits for the save's record to appear in TARGET; false when the save ended first.
await_record() {
  while [ ! -e "$work/target/.tabulon.save" ]; do
    kill -0 "$1" 2>/dev/null || return 1
  done
}
slow=()
if ((burst)); then
  command -v strace >/dev/null || { echo "killtest: --burst needs strace" >&2; exit 2; }
  slow=(strace -f -qq --seccomp-bpf -o /dev/null -e trace=rename,renameat,renameat2,link,linkat
        -e inject=rename,renameat,renameat2,link,linkat:delay_exit=20000)
fi
# The save itself, not strace, is killed; then this waits until it is gone (reaped), as the
# next open takes the record of a process that still exists for a save under way.
kill_save() {
  local child=""
  if ((burst)); then
    child=$(pgrep -P "$1" | head -n 1) || true
    [ -z "$child" ] || kill -KILL "$child" 2>/dev/null || true
  fi
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  for ((i = 0; i < 2000; i++)); do
    [ -n "$child" ] && kill -0 "$child" 2>/dev/null || break
    pause_us 1000
  done
}
if ((burst)); then
  # How long the record stays: from its appearance to the end of the renames and the clean-up;
  # the shortest of a few saves, so that most kills land inside.
  burst_us=0
  for ((i = 0; i < 5; i++)); do
    rm -rf "$work/target"
    cp -a "$work/old" "$work/target"
    "${slow[@]}" "$cli" resave "$work/new" --to "$work/target" >/dev/null 2>&1 &
    pid=$!
    if await_record "$pid"; then
      seen=$(date +%s%N)
      while [ -e "$work/target/.tabulon.save" ]; do :; done
      us=$(( ($(date +%s%N) - seen) / 1000 ))
      ((burst_us == 0 || us < burst_us)) && burst_us=$us
    fi
    wait "$pid" || true
  done
  ((burst_us > 0)) || { echo "killtest: no save record seen; is the program built from this tree?" >&2; exit 2; }
  ((burst_us < 999999)) || burst_us=999999
  echo "killtest: the record of a save stays about $burst_us us; kills land within it"
fi

all_old=0 all_new=0 mixed=0 leftovers=0 bad=0 finished=0 undone=0 records=0
for ((run = 1; run <= runs; run++)); do
  rm -rf "$work/target"
  cp -a "$work/old" "$work/target"
  delay_ns=$(( from_ns + (RANDOM * 32768 + RANDOM) % (span_ns + 1) ))
  "${slow[@]}" "$cli" resave "$work/new" --to "$work/target" >/dev/null 2>&1 &
  pid=$!
  if ((burst)); then
    delay_ns=0
    if await_record "$pid"; then
      delay_ns=$(( (RANDOM * 32768 + RANDOM) % (burst_us + 1) * 1000 ))
      ((delay_ns == 0)) || pause_us $((delay_ns / 1000))
    fi
  else
    sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
  fi
  kill_save "$pid"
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
  # The next open finishes or undoes a save cut in its renames, and says so.
  if ! "$cli" check "$work/target" >"$work/check.out" 2>"$work/check.err"; then
    echo "killtest: run $run: the folder does not load cleanly: $(head -c 300 "$work/check.out" "$work/check.err")" >&2
    bad=$((bad + 1))
  fi
  olds_after=0 news_after=0
  for f in "${files[@]}"; do
    cmp -s "$work/target/$f" "$work/old/$f" && olds_after=$((olds_after + 1))
    cmp -s "$work/target/$f" "$work/expected/$f" && news_after=$((news_after + 1))
  done
  if ((olds_after != ${#files[@]} && news_after != ${#files[@]})); then
    echo "killtest: run $run: after the next open $olds_after tables are old and $news_after new" >&2
    bad=$((bad + 1))
  fi
  told=0
  grep -q 'теперь завершено' "$work/check.out" && finished=$((finished + 1)) && told=1
  grep -q 'было отменено' "$work/check.out" && undone=$((undone + 1)) && told=1
  if ((olds > 0 && news > 0 && told == 0)); then
    echo "killtest: run $run: a cut save was made whole without a word in the load report" >&2
    bad=$((bad + 1))
  fi
  left=$(find "$work/target" -maxdepth 1 \( -name '.*.new-*' -o -name '.*.old-*' \) | wc -l)
  leftovers=$((leftovers + left))
  [ -e "$work/target/.tabulon.save" ] && records=$((records + 1))
  # One line a run, for watching a long run (KILLTEST_LOG=FILE).
  [ -z "${KILLTEST_LOG:-}" ] || echo "run $run: killed with $olds old and $news new tables; after the next" \
    "open $olds_after old and $news_after new; told $told" >>"$KILLTEST_LOG"
  if ((olds == ${#files[@]})); then all_old=$((all_old + 1))
  elif ((news == ${#files[@]})); then all_new=$((all_new + 1))
  else mixed=$((mixed + 1)); fi
done
echo "killtest: killed with all old $all_old, all new $all_new, some old and some new $mixed;" \
     "the next open finished $finished and undid $undone cut saves; after it: hidden temporary files" \
     "$leftovers, save records $records, damaged or mixed $bad"
[ "$bad" -eq 0 ]
