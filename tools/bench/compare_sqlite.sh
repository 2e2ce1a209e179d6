#!/usr/bin/env bash
# Loading and saving a large data folder with tabulon-cli, against sqlite3 importing the same ten
# table files into tables with the same unique indexes.
#
#   tools/bench/compare_sqlite.sh [SCHEDULE_ROWS] [SERIALS]      (default 100000 500000)
#
# Environment: TABULON_BUILD_DIR (default build/) holds tools/gen/tabulon-gen and
# tools/cli/tabulon-cli; RUNS=N times each command N times and keeps the best (default 1);
# KEEP=1 keeps the work folder.
#
# What is timed (wall clock, date +%s.%N):
#   tabulon resave  tabulon-cli resave FOLDER --to OUT: load, then write all ten tables
#   tabulon check   tabulon-cli check FOLDER: load only
#   sqlite3 import  one sqlite3 run: CREATE TABLE and CREATE INDEX for the ten tables, then
#                   .import of each file (.mode list, .separator "|", --skip 1 for the header),
#                   into a new database file; again into :memory:
# Every line of a table file ends with '|', so each sqlite table has one extra column, _end, that
# takes the empty value after it; the files are imported as they are, nothing strips them.
# Peak RSS of tabulon-cli comes from /usr/bin/time -v when it is there, else from VmHWM in
# /proc/PID/status, read while the command runs. Every file of the resaved folder is compared
# with its original (cmp); the script fails when one differs.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TABULON_BUILD_DIR:-$root/build}"
gen="$build/tools/gen/tabulon-gen"
cli="$build/tools/cli/tabulon-cli"
schedule="${1:-100000}"
serials="${2:-500000}"
runs="${RUNS:-1}"

for tool in "$gen" "$cli"; do
    [[ -x "$tool" ]] || { echo "compare_sqlite: $tool not found; build first (tools/build.sh)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "compare_sqlite: sqlite3 not found" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tabulon-compare-XXXXXX")"
if [[ "${KEEP:-0}" != 1 ]]; then
    trap 'rm -rf "$work"' EXIT
else
    echo "work folder: $work"
fi
data="$work/data"

"$gen" "$data" --schedule "$schedule" --serials "$serials" >/dev/null 2>"$work/gen.log" \
    || { cat "$work/gen.log" >&2; exit 1; }
folder_bytes=$(stat -c %s "$data"/* | awk '{ s += $1 } END { print s }')

if grep -l '"' "$data"/*.txt >/dev/null 2>&1; then
    echo "compare_sqlite: warning: a table file holds '\"'; sqlite3 .import reads it as a quote" >&2
fi

# ---- timing helpers

gnu_time=""
if [[ -x /usr/bin/time ]] && /usr/bin/time -v true >/dev/null 2>&1; then
    gnu_time=/usr/bin/time
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

# run_measured OUTVAR_SECONDS OUTVAR_RSS_KB CMD...: wall time and peak RSS of one run.
# shellcheck disable=SC2034  # secs_ref and rss_ref name the caller's variables
run_measured() {
    local -n secs_ref=$1 rss_ref=$2
    shift 2
    local start end log="$work/run.log"
    if [[ -n "$gnu_time" ]]; then
        start=$(now)
        "$gnu_time" -v -o "$work/time.log" "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
        end=$(now)
        rss_ref=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log")
    else
        local pid hwm peak=0
        start=$(now)
        "$@" >"$log" 2>&1 &
        pid=$!
        while kill -0 "$pid" 2>/dev/null; do
            hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
            [[ -n "$hwm" && "$hwm" -gt "$peak" ]] && peak=$hwm
            sleep 0.02
        done
        wait "$pid" || { cat "$log" >&2; return 1; }
        end=$(now)
        rss_ref=$peak
    fi
    secs_ref=$(elapsed "$start" "$end")
}

# ---- tabulon

resave_s="" check_s="" rss_kb=0 s="" r=0
for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out"
    run_measured s r "$cli" resave "$data" --to "$work/out"
    resave_s=$(min "$resave_s" "$s")
    (( r > rss_kb )) && rss_kb=$r
    run_measured s r "$cli" check "$data"
    check_s=$(min "$check_s" "$s")
done

same=0 differ=() unwritten=()
for f in "$data"/*; do
    name=$(basename "$f")
    if [[ ! -e "$work/out/$name" ]]; then
        unwritten+=("$name")
    elif cmp -s "$f" "$work/out/$name"; then
        same=$((same + 1))
    else
        differ+=("$name")
    fi
done

# ---- sqlite3

# The sqlite table of a file: its header's columns as text, plus _end for the trailing '|'.
table_sql() {
    local file=$1 table=$2 cols
    cols=$(head -n 1 "$file" | tr -d '\r' | sed 's/|$//' | tr '|' '\n' | awk '{ printf "%s TEXT, ", $0 }')
    echo "CREATE TABLE $table (${cols}_end TEXT);"
}

key7="client_branch_id, instrument_id, schedule_month, maintenance_type_id, si_category_id, service_id, service_place_id"
{
    echo ".mode list"
    echo ".separator \"|\""
    for t in measure_types instrument_categories instruments maintenance_types service_places \
             si_categories clients_branchs services schedule vendor_numbers; do
        table_sql "$data/$t.txt" "$t"
    done
    cat <<SQL
CREATE UNIQUE INDEX measure_types_id ON measure_types (measure_type_id);
CREATE UNIQUE INDEX instrument_categories_id ON instrument_categories (instrument_category_id);
CREATE UNIQUE INDEX instruments_id ON instruments (instrument_id);
CREATE UNIQUE INDEX maintenance_types_id ON maintenance_types (maintenance_type_id);
CREATE UNIQUE INDEX service_places_id ON service_places (service_place_id);
CREATE UNIQUE INDEX si_categories_id ON si_categories (si_category_id);
CREATE UNIQUE INDEX clients_branchs_id ON clients_branchs (client_branch_id);
CREATE UNIQUE INDEX services_id ON services (service_id);
CREATE UNIQUE INDEX schedule_key ON schedule ($key7);
CREATE INDEX schedule_mt ON schedule (mt_id);
CREATE UNIQUE INDEX vendor_numbers_key ON vendor_numbers ($key7, vendor_number);
SQL
    for t in measure_types instrument_categories instruments maintenance_types service_places \
             si_categories clients_branchs services schedule vendor_numbers; do
        echo ".import --skip 1 '$data/$t.txt' $t"
    done
} >"$work/import.sql"

count_sql="SELECT (SELECT count(*) FROM schedule) || ' ' || (SELECT count(*) FROM vendor_numbers);"

sqlite_file_s="" sqlite_mem_s=""
for ((i = 0; i < runs; i++)); do
    rm -f "$work/import.db"
    start=$(now)
    sqlite3 -bail "$work/import.db" <"$work/import.sql" >"$work/sqlite.log" 2>&1 \
        || { cat "$work/sqlite.log" >&2; exit 1; }
    end=$(now)
    sqlite_file_s=$(min "$sqlite_file_s" "$(elapsed "$start" "$end")")
    # In memory the counts are read in the same run (a few milliseconds of the figure).
    start=$(now)
    mem_counts=$( { cat "$work/import.sql"; echo "$count_sql"; } | sqlite3 -bail :memory: 2>"$work/sqlite-mem.log") \
        || { cat "$work/sqlite-mem.log" >&2; exit 1; }
    end=$(now)
    sqlite_mem_s=$(min "$sqlite_mem_s" "$(elapsed "$start" "$end")")
done
if [[ -s "$work/sqlite.log" ]]; then
    echo "compare_sqlite: sqlite3 said:" >&2
    head -n 5 "$work/sqlite.log" >&2
fi
file_counts=$(sqlite3 "$work/import.db" "$count_sql")
db_bytes=$(stat -c %s "$work/import.db")

# ---- report

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }

echo
echo "Folder: $schedule schedule rows, $serials serial numbers, $(mb "$folder_bytes") on disk (best of $runs run(s))"
echo "sqlite3 rows imported (schedule, serial numbers): file $file_counts, memory $mem_counts"
echo
printf '%-44s %10s %12s\n' "" "seconds" "vs sqlite"
printf '%-44s %10s %12s\n' "tabulon-cli check (load)" "$check_s" "$(ratio "$check_s" "$sqlite_file_s")"
printf '%-44s %10s %12s\n' "tabulon-cli resave (load + write ten files)" "$resave_s" "$(ratio "$resave_s" "$sqlite_file_s")"
save_part=$(elapsed "$check_s" "$resave_s")
[[ "$save_part" == -* ]] && save_part="noise"
printf '%-44s %10s %12s\n' "tabulon write part (resave - check)" "$save_part" ""
printf '%-44s %10s %12s\n' "sqlite3 import into a file ($(mb "$db_bytes"))" "$sqlite_file_s" "1.00"
printf '%-44s %10s %12s\n' "sqlite3 import into :memory:" "$sqlite_mem_s" "$(ratio "$sqlite_mem_s" "$sqlite_file_s")"
echo
echo "tabulon-cli peak RSS: $(mb $((rss_kb * 1024))) ($(ratio $((rss_kb * 1024)) "$folder_bytes")x the folder)$( [[ -z "$gnu_time" ]] && echo ', from /proc VmHWM')"
echo "load vs sqlite3 (:memory:): $(ratio "$check_s" "$sqlite_mem_s") (target: at most 0.20)"
echo "load vs sqlite3 (file): $(ratio "$check_s" "$sqlite_file_s")"
echo "resave output: $same of $(find "$data" -maxdepth 1 -type f | wc -l) files equal the input byte for byte$(
    ((${#unwritten[@]})) && echo "; not written: ${unwritten[*]}")$( ((${#differ[@]})) && echo "; DIFFERENT: ${differ[*]}")"
((${#differ[@]} == 0))
