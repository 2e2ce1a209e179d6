#!/usr/bin/env bash
# Makes the workbooks the sheet tests read, with LibreOffice, from the sources beside them in
# tests/sheet/fixtures: the CSV as a client's accountant would open and save it (Russian locale,
# so 15.03.2024 becomes a date and 0245157 a number), the hand-written flat ODS files for what a
# CSV cannot carry (merges, a hidden column, formats, a second sheet, the 1904 date system).
#
#   bash tools/sheet/make-fixtures.sh        (needs soffice: Debian's libreoffice-calc)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$root/tests/sheet/fixtures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
profile="file://$work/lo-profile"
convert() { # convert FILTER OUTDIR FILE [INFILTER]
  local args=("-env:UserInstallation=$profile" --headless --convert-to "$1" --outdir "$2")
  [ -n "${4:-}" ] && args+=("--infilter=$4")
  # A Russian LibreOffice: the text it writes for a number in an .ods has a decimal comma.
  env LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 soffice "${args[@]}" "$3" >/dev/null
}

# ';' separated, '"' quoted, UTF-8 (76), from line 1, standard column types, Russian (1049).
convert xlsx "$work" "$dir/plain.csv" 'CSV Text - txt - csv (StarCalc):59,34,76,1,,1049'
convert ods "$work" "$dir/plain.csv" 'CSV Text - txt - csv (StarCalc):59,34,76,1,,1049'
for f in client dates1904; do
  convert xlsx "$work" "$dir/$f.fods"
  convert ods "$work" "$dir/$f.fods"
done
cp "$work"/plain.xlsx "$work"/plain.ods "$work"/client.xlsx "$work"/client.ods "$work"/dates1904.xlsx "$dir/"

# Whether LibreOffice wrote the 1904 system into the workbook: the tests need it there.
if ! unzip -p "$dir/dates1904.xlsx" xl/workbook.xml | grep -q 'date1904="\(1\|true\)"'; then
  echo "LibreOffice did not write date1904 into dates1904.xlsx" >&2
  exit 1
fi
ls -l "$dir"
