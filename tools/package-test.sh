#!/usr/bin/env bash
# Checks the package that tools/package.sh built as an administrator and a user would meet it, on a
# clean Debian 12 made with mmdebstrap into a folder: `apt-get install ./tabulon_*.deb`, the program
# started under Xvfb from its desktop entry's Exec line by a user with a fresh home (screenshots),
# the demo folder opened from /usr/share/tabulon/demo, a template printed to PDF with tabulon-cli,
# then `apt-get remove --purge tabulon` and a check that nothing of it is left in /usr.
# Not part of CI: it downloads a Debian system (a few minutes). Run as root:
#   bash tools/package-test.sh [PACKAGE.deb]
# Screenshots and the PDF go to build-deb/test/shots (or $TABULON_SHOTS).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-$(ls "$root"/build-deb/tabulon_*_amd64.deb 2>/dev/null | head -1)}"
[ -f "$deb" ] || { echo "package-test.sh: no package; build it with bash tools/package.sh" >&2; exit 1; }
work="${TABULON_PACKAGE_TEST_DIR:-$root/build-deb/test}"
shots="${TABULON_SHOTS:-$work/shots}"
mirror="${TABULON_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
[ "$(id -u)" -eq 0 ] || { echo "package-test.sh: run as root (chroot, mounts)" >&2; exit 1; }
for tool in mmdebstrap import pdftoppm; do
  command -v "$tool" >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    mmdebstrap imagemagick poppler-utils
done
start=$(date +%s)
step() { printf '\n== %s (%ds)\n' "$*" $(($(date +%s) - start)); }

sys="$work/chroot"
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
# A run that was stopped may have left its mounts: removed before the folder, never through them.
awk -v d="$sys/" 'index($2 "/", d) == 1 {print $2}' /proc/mounts | sort -r | xargs -r -n1 umount -l
if awk -v d="$sys/" 'index($2 "/", d) == 1 {found = 1} END {exit !found}' /proc/mounts; then
  echo "package-test.sh: $sys still has mounts; not removed" >&2
  exit 1
fi
rm -rf "$sys"
mkdir -p "$work" "$shots"

step "a clean Debian 12 with an X server, a window manager and the tools that drive them"
# Only what the test itself uses; everything the program needs comes with the package.
mmdebstrap --variant=minbase --include=xvfb,xauth,openbox,xdotool \
  bookworm "$sys" "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
  "deb ${mirror%/debian}/debian-security bookworm-security main"
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$sys/$m"
  mounted+=("$sys/$m")
done
inside() { chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# A user who cannot write /usr, as at an office.
inside useradd --create-home --shell /bin/bash clerk
# A display number nobody on this machine uses: the X server's abstract socket is seen outside the
# chroot too, which lets this machine's ImageMagick take the screenshots (it draws windows of every
# visual, as xwd does not).
for display in $(seq 70 99); do
  grep -q "/tmp/.X11-unix/X$display\$" /proc/net/unix || [ -e "/tmp/.X11-unix/X$display" ] || break
done
as_clerk() { chroot --userspec=clerk:clerk "$sys" env -i PATH=/usr/bin:/bin HOME=/home/clerk LANG=C.UTF-8 DISPLAY=":$display" "$@"; }
listing() { inside find /usr /etc /opt -xdev 2>/dev/null | LC_ALL=C sort; }
listing >"$work/before.txt"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$sys/root/"
inside apt-get update -q
inside apt-get install -y -q "/root/$(basename "$deb")" | tail -3
inside dpkg -L tabulon >"$work/package-files.txt"
listing >"$work/installed.txt"

step "the programs answer without a screen"
inside tabulon --version
inside tabulon-cli --version
inside tabulon --help >/dev/null
inside sh -c 'tabulon-cli frobnicate 2>/dev/null; test $? -eq 2'

step "the program from its menu entry, under Xvfb"
exec_line="$(sed -n 's/^Exec=//p' "$sys/usr/share/applications/ru.orvex.tabulon.desktop")"
echo "Exec=$exec_line"
# Their process ids are kept, to end exactly these two later.
as_clerk sh -c "Xvfb :$display -screen 0 1600x1000x24 -nolisten tcp >/tmp/xvfb.log 2>&1 & echo \$! >/tmp/xvfb.pid"
for _ in $(seq 50); do [ -e "$sys/tmp/.X11-unix/X$display" ] && break; sleep 0.2; done
as_clerk sh -c 'openbox >/tmp/openbox.log 2>&1 & echo $! >/tmp/openbox.pid'
sleep 1
# Closes the program's window as a user does (Alt+F4: the window manager asks it to close).
window() { as_clerk xdotool search --onlyvisible --class Tabulon 2>/dev/null | head -1; }
close_window() {
  as_clerk xdotool windowactivate --sync "$(window)" key alt+F4 || true
  for _ in $(seq 50); do as_clerk xdotool search --onlyvisible --class Tabulon >/dev/null || return 0; sleep 0.2; done
  echo "package-test.sh: the window did not close" >&2
  return 1
}
shot() { DISPLAY=":$display" XAUTHORITY=/dev/null import -window root "$shots/$1.png"; }
# The Exec line as a menu runs it: no file given, so %f goes.
as_clerk sh -c "${exec_line//%f/} >/tmp/tabulon.log 2>&1 &"
as_clerk xdotool search --sync --onlyvisible --class Tabulon >/dev/null 2>&1
sleep 2
shot 1-started-from-menu
as_clerk xdotool getwindowname "$(window)"

step "the demo folder, given as a file manager gives it (%f)"
close_window
as_clerk sh -c "${exec_line//%f//usr/share/tabulon/demo} >/tmp/tabulon-demo.log 2>&1 &"
# The demo folder belongs to the system: the program says it opens it read-only; OK closes that.
as_clerk xdotool search --sync --onlyvisible --name '^Внимание$' >/dev/null 2>&1
sleep 2
shot 2-demo-folder
as_clerk xdotool key Return
sleep 2
shot 3-demo-schedule
as_clerk xdotool getwindowname "$(window)"
# The print dialog lists the templates, copied from /usr/share/tabulon/reports into the user's folder.
as_clerk xdotool mousemove --window "$(window)" 75 41 click 1
as_clerk xdotool search --sync --onlyvisible --name '^Печать' >/dev/null 2>&1
sleep 2
shot 4-print-dialog
as_clerk xdotool key Escape
sleep 1
close_window
echo "the user's files:"
inside find /home/clerk -type f | LC_ALL=C sort

step "a template printed to PDF with tabulon-cli"
template="$(inside sh -c 'ls /usr/share/tabulon/reports/*.frf | head -1')"
as_clerk tabulon-cli report "$template" /usr/share/tabulon/demo --format pdf -o /home/clerk/report.pdf
cp "$sys/home/clerk/report.pdf" "$shots/report.pdf"
pdftoppm -png -r 60 -f 1 -l 1 "$shots/report.pdf" "$shots/5-report"
pdffonts "$shots/report.pdf"

kill "$(cat "$sys/tmp/openbox.pid")" "$(cat "$sys/tmp/xvfb.pid")" || true

step "apt-get remove --purge tabulon"
inside apt-get remove --purge -y -q tabulon | tail -2
listing >"$work/removed.txt"
# What of the package's list is still there: only folders other packages own may stay.
left="$(comm -12 <(grep -v -x /. "$work/package-files.txt" | LC_ALL=C sort -u) "$work/removed.txt" | while read -r p; do
  [ -d "$sys$p" ] && [ ! -L "$sys$p" ] && inside dpkg -S "$p" >/dev/null 2>&1 && continue
  echo "$p"
done)"
# Nothing else came or went with the removal but the icon theme's cache, which its trigger makes anew.
changed="$(comm -3 <(comm -23 "$work/installed.txt" <(LC_ALL=C sort -u "$work/package-files.txt")) \
  <(comm -23 "$work/removed.txt" <(LC_ALL=C sort -u "$work/package-files.txt")) |
  grep -v -x '[[:space:]]*/usr/share/icons/hicolor/icon-theme.cache' || true)"
# No other file of that name either.
named="$(grep -i tabulon "$work/removed.txt" || true)"
# Then the dependencies the package brought, with what they recommended. What apt leaves of them
# (an installed alternative of a dependency the base system has, files their scripts made) is
# shown, not counted: it is not the package's.
inside apt-get -o APT::AutoRemove::RecommendsImportant=false -o APT::AutoRemove::SuggestsImportant=false \
  autoremove --purge -y -q | tail -1
listing >"$work/autoremoved.txt"
echo "after autoremove, /usr, /etc and /opt differ from before the install by (the dependencies'):"
diff "$work/before.txt" "$work/autoremoved.txt" | grep '^[<>]' | sed 's:^\([<>] /[^/]*/[^/]*/[^/]*\).*:\1:' | uniq -c || true
[ -z "$left" ] || { echo "left of the package:"; echo "$left"; }
[ -z "$changed" ] || { echo "changed besides the package's files:"; echo "$changed"; }
[ -z "$named" ] || { echo "named tabulon after the removal:"; echo "$named"; }
step "done"
if [ -n "$left$changed$named" ]; then
  exit 1
fi
echo "package-test.sh: nothing of tabulon left in /usr, /etc, /opt; screenshots and the PDF in $shots"
