#!/usr/bin/env bash
# Pictures of a demo report page (a simulated object of five calculation
# areas) in headless chromium, into docs/screenshots/: the page in English
# and in Swedish, and the English page with the stems and machine positions
# switched off from the address. Run by hand after a release build.
set -euo pipefail
cd "$(dirname "$0")/.."
quorvik=$PWD/build/release/src/cli/quorvik
standsim=$PWD/build/release/tools/standsim/standsim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$standsim" --seed 7 --area 4 --quiet --out "$work/object"
shoot() {  # language, address suffix, picture name
  "$quorvik" analyse --quiet --lang "$1" --html "$work/report_$1.html" "$work"/object/*.hpr
  HOME="$work" chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" \
    --hide-scrollbars --window-size=1100,2900 --screenshot="$PWD/docs/screenshots/$3" "file://$work/report_$1.html$2" \
    >/dev/null 2>&1
  echo "docs/screenshots/$3"
}
shoot en "" report-page_en.png
shoot sv "" report-page_sv.png
shoot en "#hide=stems,machine" report-page_en_layers-off.png
