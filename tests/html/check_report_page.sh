#!/usr/bin/env bash
# The report page opened by a headless browser: it renders without a console
# message, shows as many stem marks as the report has stems, and a layer
# switched off from the address (#hide=...) is hidden while the others show.
# usage: check_report_page.sh STANDSIM QUORVIK WORKDIR
set -euo pipefail
standsim=$1 quorvik=$2 work=$3
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
  echo "FAIL: chromium is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
"$standsim" --seed 12 --area 2 --quiet --out "$work/object"
"$quorvik" analyse --quiet --lang en --json "$work/report.json" --html "$work/report.html" "$work"/object/*.hpr

fail=0
# Opens the page at the given address suffix; the DOM after the scripts ran
# goes to $work/dom-$name.html, the browser's log to $work/log-$name.txt.
open_page() {
  local name=$1 suffix=$2
  # The browser wants a writable home for its profile.
  HOME="$work/home" timeout 60 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile-$name" --enable-logging=stderr --v=0 \
    --dump-dom "file://$work/report.html$suffix" >"$work/dom-$name.html" 2>"$work/log-$name.txt"
  if grep -E "CONSOLE|Uncaught" "$work/log-$name.txt" >&2; then
    echo "FAIL ($name): the page wrote to the console" >&2
    fail=1
  fi
  if ! grep -q 'data-ready="1"' "$work/dom-$name.html"; then
    echo "FAIL ($name): the page's script did not finish" >&2
    fail=1
  fi
}
# The style attribute of a layer's group in a dumped page ("" when none).
layer_style() {
  grep -o "<g class=\"layer\" id=\"layer-$2\"[^>]*>" "$work/dom-$1.html" | grep -o 'style="[^"]*"' || true
}

open_page all ""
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

open_page hidden "#hide=stems,roads"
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
[ $fail -eq 0 ] && echo "report page: $marks stem marks, layers switch off, no console message"
exit $fail
