#!/usr/bin/env bash
# Pictures of the analysis window's tabs (machine direction, strip roads,
# follow-up, calculation areas, exports, text exports) for a simulated object
# with a post-harvest inventory, in Swedish and English, under Xvfb, into
# docs/screenshots/tab_<name>_<lang>.png. Called at the end of
# scripts/screenshots.sh; may be run on its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/release}
shots=$build/src/app/quorvik-tabshots
sim=$build/tools/standsim/standsim
out=$root/docs/screenshots

[ -x "$shots" ] && [ -x "$sim" ] || { echo "build quorvik-tabshots and standsim first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export LC_ALL=C.UTF-8

mkdir -p "$out"
for lang in sv en; do
  # A fresh copy for each language: the opening renames the file, the exports write beside it.
  rm -rf "$work/object"
  "$sim" --seed 7 --stems 1500 --inventory --overwrite --out "$work/object" >/dev/null
  xvfb-run -a -s "-screen 0 1400x900x24" "$shots" --out "$out" --lang "$lang" "$work"/object/*.hpr "$work"/object/*.inv
done
ls "$out"/tab_*_sv.png "$out"/tab_*_en.png >/dev/null
echo "tab pictures written to $out"
