#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers and runs each for SECONDS (default 60)
# over a working copy of its seed corpus in tools/fuzz/corpus-work/ (the committed corpus stays
# as it is). Prints the executions per target; exits non-zero when a target failed, leaving the
# input in tools/fuzz/corpus-work/<target>-artifacts/.
#   tools/fuzz/run.sh [SECONDS]
set -euo pipefail
seconds="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${TABULON_FUZZ_BUILD_DIR:-$root/build-fuzz}"
work="${TABULON_FUZZ_WORK_DIR:-$here/corpus-work}"

export QT_QPA_PLATFORM=offscreen
# The targets write and fsync files on every input: keep them in memory when possible.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

declare -A max_len=([tablefile]=4096 [configini]=2048)
status=0
for target in tablefile configini; do
  corpus="$work/$target"
  artifacts="$work/$target-artifacts"
  log="$work/$target.log"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artifacts"
  # Known crashes are replayed by the corpus test; fuzzing starts from the other seeds.
  find "$here/corpus/$target" -maxdepth 1 -type f ! -name 'crash-*' -exec cp {} "$corpus/" \;
  echo "== fuzz_$target: $seconds s, log $log"
  rc=0
  "$build/fuzz_$target" "$corpus" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=25 -use_value_profile=1 \
    -dict="$here/$target.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    >"$log" 2>&1 || rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  echo "fuzz_$target: ${runs:-?} executions, $(find "$corpus" -type f | wc -l) inputs in the working corpus"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "fuzz_$target FAILED (exit $rc):"
    grep -E 'ERROR|fuzz_'"$target"':|Test unit written|SUMMARY' "$log" | head -n 20 || true
  fi
done
exit "$status"
