#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers and runs each for SECONDS (default 60),
# all at the same time, over a working copy of its seed corpus in tools/fuzz/corpus-work/ (the
# committed corpus stays as it is). Prints the executions per target; exits non-zero when a target
# failed, leaving the input in tools/fuzz/corpus-work/<target>-artifacts/.
#   tools/fuzz/run.sh [SECONDS] [TARGET...]     TARGET: tablefile, configini (default both)
set -euo pipefail
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(tablefile configini)
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${TABULON_FUZZ_BUILD_DIR:-$root/build-fuzz}"
work="${TABULON_FUZZ_WORK_DIR:-$here/corpus-work}"

export QT_QPA_PLATFORM=offscreen
# The table-file target writes a file on every input (never synced): keep it in memory if possible.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# A smaller quarantine than the 256 MB default still outlives every input by far, keeps the memory
# low and lets freed memory be reused instead of faulting in new pages: about 1.5 times the
# executions, a third of the memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32}"

# Value profiles give the targets some 20,000 features; libFuzzer's entropic schedule then spends
# more time weighing them after every input than the input takes (perf: half of each run in
# InputCorpus::UpdateFeatureFrequency). Without it the same features are found at twice the rate.
CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

declare -A max_len=([tablefile]=4096 [configini]=2048)
declare -A pid
for target in "${targets[@]}"; do
  [ -n "${max_len[$target]:-}" ] || { echo "unknown target $target" >&2; exit 2; }
  corpus="$work/$target"
  artifacts="$work/$target-artifacts"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artifacts"
  # Known crashes are replayed by the corpus test; fuzzing starts from the other seeds.
  find "$here/corpus/$target" -maxdepth 1 -type f ! -name 'crash-*' -exec cp {} "$corpus/" \;
  echo "== fuzz_$target: $seconds s, log $work/$target.log"
  "$build/fuzz_$target" "$corpus" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=25 -use_value_profile=1 -entropic=0 \
    -dict="$here/$target.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    >"$work/$target.log" 2>&1 &
  pid[$target]=$!
done

status=0
for target in "${targets[@]}"; do
  rc=0
  wait "${pid[$target]}" || rc=$?
  log="$work/$target.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  echo "fuzz_$target: ${runs:-?} executions, ${rate:-?}/s, $(find "$work/$target" -type f | wc -l) inputs in the working corpus"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "fuzz_$target FAILED (exit $rc):"
    grep -E 'ERROR|fuzz_'"$target"':|Test unit written|SUMMARY' "$log" | head -n 20 || true
  fi
done
exit "$status"
