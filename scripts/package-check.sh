#!/usr/bin/env bash
# The Debian package as a user meets it: builds it, checks it with lintian
# (no errors; the warnings left are explained in the README), installs it
# with apt-get, runs the installed programs from the installed paths only
# (a fresh home, a PATH without the build tree) on the demo object and a
# real production file, checks the manual page, the desktop entry, the file
# type of an hpr file and the service unit, then removes the package and
# checks that nothing of it is left but the user's own files.
# Needs root (it installs into this machine); test.sh runs it in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fail() { echo "package check: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
if dpkg-query -W -f='${Status}' quorvik 2>/dev/null | grep -q "install ok installed"; then
  fail "a quorvik package is installed already; it is left alone"
fi

scripts/package.sh >/dev/null
deb=$(ls "$root"/build/package/quorvik_*.deb)

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"

scratch=$(mktemp -d)
cleanup() {
  apt-get remove -y -qq quorvik >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The inputs: the demo object (simulated, as run.sh makes it) and a real file.
mkdir -p "$scratch/demo" "$scratch/real"
build/release/tools/standsim/standsim --seed 1 --stems 3000 --overwrite --out "$scratch/demo" >/dev/null
cp tests/data/hpr/HPR_V0306_TimberMaticH_021015_20241119.hpr "$scratch/real/"
# (the analysis renames its files with the stem-correction results: the file
# type is looked up on a copy of its own)
cp tests/data/hpr/HPR_V0306_TimberMaticH_021015_20241119.hpr "$scratch/lookup.hpr"

echo "== install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null

echo "== the installed programs"
export HOME="$scratch/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
cd "$scratch"
[ "$(command -v quorvik)" = /usr/bin/quorvik ] || fail "quorvik is not the installed one"
quorvik --version
QT_QPA_PLATFORM=offscreen quorvik-gui --version 2>/dev/null | grep -q "0\." || fail "the installed quorvik-gui does not start"
quorvik analyse --quiet --json "$scratch/demo.json" "$scratch"/demo/*.hpr || fail "the demo object was not analysed"
quorvik analyse --quiet --json "$scratch/real.json" "$scratch"/real/*.hpr 2>/dev/null || fail "the real file was not analysed"
grep -q '"stems"' "$scratch/demo.json" || fail "the demo report has no stems"
# The installed program keeps its settings in the user's folder, never beside itself.
[ -f "$HOME/.config/Quillane/Quorvik/Quillane_default_Doderoza_191017.xml" ] ||
  fail "the processor's parameters are not in the user's folder"
if ls /usr/bin/*.xml >/dev/null 2>&1; then fail "the program wrote beside itself in /usr/bin"; fi

man -P cat quorvik 2>/dev/null | grep -q "quorvik analyse" || fail "man quorvik"
man -P cat quorvik-watch 2>/dev/null | grep -q -- "--interval" || fail "man quorvik-watch"
desktop-file-validate /usr/share/applications/se.quillane.Quorvik.desktop
appstreamcli validate --no-net /usr/share/metainfo/se.quillane.Quorvik.metainfo.xml >/dev/null
type=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$scratch/lookup.hpr")
[ "$type" = application/x-stanford2010-hpr ] || fail "an hpr file is of type $type"
[ "$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default application/x-stanford2010-hpr)" = se.quillane.Quorvik.desktop ] ||
  fail "an hpr file does not open with Quorvik"
systemd-analyze verify /usr/lib/systemd/system/quorvik-watch.service
getent passwd quorvik >/dev/null || fail "the service's user was not made"
[ "$(systemctl is-enabled quorvik-watch.service 2>/dev/null || true)" != enabled ] || fail "the service is enabled"

echo "== remove"
cd "$root"
dpkg-query -L quorvik > "$scratch/files"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quorvik >/dev/null
while IFS= read -r f; do
  if [ -f "$f" ]; then fail "$f is left after the removal"; fi
done < "$scratch/files"
[ -d /usr/share/quorvik ] && fail "/usr/share/quorvik is left after the removal"
[ -f "$HOME/.config/Quillane/Quorvik/Quillane_default_Doderoza_191017.xml" ] || fail "the user's own files went with the package"
echo "package check: passed"
