#!/usr/bin/env bash
# The report page opened by a headless browser: it renders without a console
# message, shows as many stem marks as the report has stems, and a layer
# switched off from the address (#hide=...) is hidden while the others show;
# printed, it fills a few A4 pages.
# usage: check_report_page.sh STANDSIM QUORVIK WORKDIR
set -euo pipefail
standsim=$1 quorvik=$2 work=$3
source "$(dirname "$0")/browser.sh"
rm -rf "$work"
mkdir -p "$work"
"$standsim" --seed 12 --area 2 --quiet --out "$work/object"
"$quorvik" analyse --quiet --lang en --json "$work/report.json" --html "$work/report.html" "$work"/object/*.hpr

fail=0
# The style attribute of a layer's group in a dumped page ("" when none).
layer_style() {
  grep -o "<g class=\"layer\" id=\"layer-$2\"[^>]*>" "$work/dom-$1.html" | grep -o 'style="[^"]*"' || true
}

open_page all "$work/report.html" ""
stems=$(grep -o '"accepted": [0-9]*' "$work/report.json" | grep -o '[0-9]*$')
marks=$(grep -o 'class="stem"' "$work/dom-all.html" | wc -l)
if [ "$stems" -lt 100 ] || [ "$marks" -ne "$stems" ]; then
  echo "FAIL: $marks stem marks on the map, the report has $stems stems" >&2
  fail=1
fi
for layer in squares stems machine roads; do
  if [ -n "$(layer_style all $layer)" ]; then
    echo "FAIL: layer $layer is not shown on the opened page: $(layer_style all $layer)" >&2
    fail=1
  fi
done

open_page hidden "$work/report.html" "#hide=stems,roads"
for layer in stems roads; do
  if [ "$(layer_style hidden $layer)" != 'style="display: none;"' ]; then
    echo "FAIL: layer $layer switched off but shown: '$(layer_style hidden $layer)'" >&2
    fail=1
  fi
done
for layer in squares machine; do
  if [ -n "$(layer_style hidden $layer)" ]; then
    echo "FAIL: layer $layer hidden though not switched off" >&2
    fail=1
  fi
done
# Printed: A4 pages (595 x 842 points), the map and the tables on a few of them.
HOME="$work/home" timeout 60 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
  --user-data-dir="$work/profile-print" --no-pdf-header-footer --print-to-pdf="$work/report.pdf" \
  "file://$work/report.html" >/dev/null 2>&1
pages=$(grep -a -c '/Type /Page\b' "$work/report.pdf" || true)
if ! grep -a -q '/MediaBox \[0 0 594\.9[0-9]* 841\.9[0-9]*\]' "$work/report.pdf" || [ "$pages" -lt 1 ] || [ "$pages" -gt 4 ]; then
  echo "FAIL: printed on $pages pages, or not on A4: $(grep -a -o '/MediaBox \[[^]]*\]' "$work/report.pdf" | head -1)" >&2
  fail=1
fi

[ $fail -eq 0 ] && echo "report page: $marks stem marks, layers switch off, no console message, printed on $pages A4 pages"
exit $fail
