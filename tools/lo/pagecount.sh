#!/usr/bin/env bash
# Pages of every shipped template in every report format, ours against LibreOffice's.
#
# Usage: tools/lo/pagecount.sh CLI FOLDER [OUTDIR]
#   CLI     the built tabulon-cli (build/tools/cli/tabulon-cli)
#   FOLDER  a schedule folder (examples/demo, or one made by tabulon-gen)
#   OUTDIR  where the files are kept (a temporary folder otherwise)
#
# Prints one line per template and format: the pages of our own PDF and the pages LibreOffice
# lays the export out on (soffice --headless --convert-to pdf). csv and txt have no pages ("-").
# Exits 1 when an rtf, xls or html export does not come out on as many pages as our PDF.
# LO_FORMATS picks the formats LibreOffice lays out (default "rtf xls html"), e.g. LO_FORMATS="rtf xls"
# leaves the HTML out ("-"): on a folder of 10,000 rows LibreOffice takes about a minute over each.
set -uo pipefail
cli=${1:?tabulon-cli}; folder=${2:?folder}; out=${3:-$(mktemp -d)}
here=$(cd "$(dirname "$0")/../.." && pwd)
templates=${TEMPLATES:-$here/examples/reports}
mkdir -p "$out"
profile="file://$out/lo-profile"
soffice=$(command -v soffice || true)
lo_formats=${LO_FORMATS:-rtf xls html}
pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }

status=0
printf '%-40s %-5s %5s %5s\n' template format ours lo
for t in "$templates"/*.frf; do
  name=$(basename "$t" .frf)
  key=$(printf '%s' "$name" | md5sum | cut -c1-8)
  "$cli" report "$t" "$folder" --format pdf -o "$out/$key.pdf" >/dev/null 2>&1
  ours=$(pages "$out/$key.pdf")
  convert=()
  for fmt in rtf xls html csv txt; do
    "$cli" report "$t" "$folder" --format $fmt -o "$out/$key.$fmt" >/dev/null 2>&1 || echo "export failed: $name $fmt" >&2
    case " $lo_formats " in *" $fmt "*) convert+=("$out/$key.$fmt");; esac
  done
  # One LibreOffice start converts the files; each lands next to the others as NAME-FMT.pdf.
  if [ -n "$soffice" ] && [ ${#convert[@]} -gt 0 ]; then
    mkdir -p "$out/lo"
    names=()
    for f in "${convert[@]}"; do
      ext=${f##*.}
      cp "$f" "$out/lo/$key-$ext.$ext"
      names+=("$key-$ext.$ext")
    done
    (cd "$out/lo" && "$soffice" "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$out/lo" \
        "${names[@]}" >/dev/null 2>&1)
  fi
  for fmt in pdf rtf xls html csv txt; do
    lo=-
    case $fmt in
      pdf) lo=$ours;;
      rtf|xls|html)
        case " $lo_formats " in
          *" $fmt "*) [ -n "$soffice" ] && lo=$(pages "$out/lo/$key-$fmt.pdf"); lo=${lo:-?};;
        esac;;
    esac
    mark=
    if [ "$fmt" != pdf ] && [ "$lo" != - ]; then
      [ "$lo" = "$ours" ] || { mark=' <-- differs'; status=1; }
    fi
    printf '%-40s %-5s %5s %5s%s\n' "$name" "$fmt" "${ours:-?}" "$lo" "$mark"
  done
done
exit $status
