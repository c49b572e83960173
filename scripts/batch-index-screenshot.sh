#!/usr/bin/env bash
# A picture of the index page of a few simulated objects in headless
# chromium, into docs/screenshots/batch-index.png: five objects a few
# kilometres apart, thinned to the template, too hard and too light, filed
# and analysed by the monitored folder (quorvik watch --once --html).
# Run by hand after a release build.
set -euo pipefail
cd "$(dirname "$0")/.."
quorvik=$PWD/build/release/src/cli/quorvik
standsim=$PWD/build/release/tools/standsim/standsim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/drop"
# seed, grade, northing, easting
for object in "7 template 6400000 500000" "8 heavy 6403500 506000" "9 light 6395500 503500" \
  "10 0.30 6408000 497000" "11 template 6401000 512000"; do
  read -r seed grade northing easting <<<"$object"
  "$standsim" --seed "$seed" --grade "$grade" --northing "$northing" --easting "$easting" --area 2 --quiet \
    --out "$work/staging/$seed"
  # The watch files delivered files as they are; these get the stem
  # correction the desktop program's monitoring gives them (an analysis
  # opening them does), so that their calculation areas get a prognosis.
  "$quorvik" analyse --quiet "$work/staging/$seed"/*.hpr
  for f in "$work/staging/$seed"/*.hpr; do mv "$f" "$work/drop/s${seed}_$(basename "$f")"; done
done
touch -d '1 hour ago' "$work/drop"/*.hpr
"$quorvik" watch --once --quiet --html --lang en "$work/drop"
HOME="$work" chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" \
  --hide-scrollbars --window-size=1840,940 --screenshot="$PWD/docs/screenshots/batch-index.png" \
  "file://$work/drop/index.html" >/dev/null 2>&1
echo "docs/screenshots/batch-index.png"
