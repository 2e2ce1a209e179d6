#!/bin/sh
# validate-desktop.sh DESKTOP METAINFO: both files clean for their validators, and named by the
# id the metainfo gives, the desktop entry's icon too. Exit 77 (skipped) without the validators.
set -u
desktop=$1 metainfo=$2
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
status=0
desktop-file-validate "$desktop" || status=1
# Infos are only hints; a warning or an error fails.
appstreamcli validate --no-net --pedantic "$metainfo" >/tmp/appstream.$$ 2>&1 || status=1
cat /tmp/appstream.$$
grep -E '^(W|E):' /tmp/appstream.$$ >/dev/null && status=1
rm -f /tmp/appstream.$$
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$(basename "$desktop")" = "$id.desktop" ] || { echo "desktop file $(basename "$desktop") is not $id.desktop"; status=1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || { echo "metainfo launches no $id.desktop"; status=1; }
grep -qx "Icon=$id" "$desktop" || { echo "the desktop entry's icon is not $id"; status=1; }
exit $status
