#!/usr/bin/env bash
# The position quality of real production files (hpr, and pri files
# opened on their own), and what the steadier
# machine track does to their harvested area and strip-road length: every
# hpr file of a folder is analysed on its own, from a private copy (the
# analysis processes its files in place), once as recorded and once with
# --set cbUtjamnaPositioner=true. Prints a Markdown table. Public tools only
# (bash, coreutils, python3).
#
# usage: bench/realfiles.sh [FOLDER...]   (default ../shared/data/hpr ../shared/data/pri)
#   builds nothing: uses build/release/src/cli/quorvik
set -euo pipefail
cd "$(dirname "$0")/.."
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(../shared/data/hpr ../shared/data/pri)
quorvik=build/release/src/cli/quorvik
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in $(find "${folders[@]}" -maxdepth 1 -type f \( -name "*.hpr" -o -name "*.pri" \) | sort); do
  name=$(basename "$f")
  for mode in off on; do
    mkdir -p "$work/$name-$mode"
    cp "$f" "$work/$name-$mode/"
    chmod u+w "$work/$name-$mode/"*
    set=()
    [ $mode = on ] && set=(--set cbUtjamnaPositioner=true)
    "$quorvik" analyse --quiet --lang en "${set[@]}" --json "$work/$name-$mode.json" "$work/$name-$mode/$name" \
      >/dev/null 2>&1 || true
  done
done
python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
def fig(v, d=1):
    return "–" if v is None else f"{v:.{d}f}"
print("| file | stems | verdict | median / 90th percentile step at a spot, m | jumps | mean step, m | area ha, off / on | strip roads m, off / on | the track, on |")
print("|---|---|---|---|---|---|---|---|---|")
def track(r):
    t = r["stems"].get("smoothedTrack")
    if not t:
        return "–"
    return ("smoothed" if t["smoothed"] else "left as recorded") + f" (scatter {fig(t['scatter'])} m)"
names = sorted({n[:-len("-off.json")] for n in os.listdir(work) if n.endswith("-off.json")})
for name in names:
    off = json.load(open(os.path.join(work, name + "-off.json")))
    on = json.load(open(os.path.join(work, name + "-on.json")))
    g = off["gnss"]
    print(f"| {name} | {g['stems']} | {g['verdict']} | {fig(g['medianSpotStep'])} / {fig(g['p90SpotStep'])} | {g['jumps']} "
          f"| {fig(g['meanStep'])} | {fig(off['grid']['totAreal'], 2)} / {fig(on['grid']['totAreal'], 2)} "
          f"| {fig(off['stripRoads']['stickvagslangd'], 0)} / {fig(on['stripRoads']['stickvagslangd'], 0)} | {track(on)} |")
PY
