#!/usr/bin/env bash
# quorvik batch against single analyses, and the report page of a large
# object in a headless browser. Public tools only (bash, coreutils, chromium).
#
# usage: bench/bench_batch.sh [--objects N] [--stems N] [--runs N] [--jobs N] [--work DIR] [--page-stems N]
#                             [--parts batch,page]
#   builds nothing: uses build/release/src/cli/quorvik and build/release/tools/standsim/standsim
#
# Prints, over --runs repetitions on fresh copies of the objects:
#   the sum of the single `quorvik analyse` runs, the first batch run, the
#   ratio batch / sum; the second batch run (nothing changed) and its ratio to
#   the first; then the time chromium takes to open the page of a
#   --page-stems object and take a picture of it (beside an empty page: the
#   browser's own start), and, measured by the page itself, when its script
#   had run (the page parsed) and when its first frame was drawn.
set -euo pipefail
cd "$(dirname "$0")/.."
objects=40 stems=4000 runs=3 jobs=$(nproc) work=/tmp/quorvik-bench-batch pageStems=100000 parts=batch,page
while [ $# -gt 0 ]; do
  case $1 in
    --objects) objects=$2; shift 2 ;;
    --stems) stems=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --page-stems) pageStems=$2; shift 2 ;;
    --parts) parts=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
quorvik=$PWD/build/release/src/cli/quorvik
standsim=$PWD/build/release/tools/standsim/standsim
for exe in "$quorvik" "$standsim"; do [ -x "$exe" ] || { echo "build the release preset first: $exe" >&2; exit 2; }; done

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
elapsed() { calc "$2 - $1"; }
median() { sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
fmt() { printf '%.3f' "$1"; }

rm -rf "$work"
mkdir -p "$work/objects"
if [[ ,$parts, == *,batch,* ]]; then
echo "simulating $objects objects of $stems stems (one broken on purpose) ..." >&2
for i in $(seq 1 "$objects"); do
  "$standsim" --seed "$((100 + i))" --stems "$stems" --quiet --out "$work/objects/obj$i"
  rm -f "$work/objects/obj$i/truth.json"
done
# The last object broken: its file cut to a third.
f=$(ls "$work/objects/obj$objects"/*.hpr | head -1)
head -c $(( $(stat -c %s "$f") / 3 )) "$f" > "$f.cut" && mv "$f.cut" "$f"

singles=() firsts=() seconds=()
for run in $(seq 1 "$runs"); do
  rm -rf "$work/single" "$work/root" "$work/out"
  cp -r "$work/objects" "$work/single"
  cp -r "$work/objects" "$work/root"
  sum=0
  for d in "$work/single"/obj*; do
    t0=$(now)
    "$quorvik" analyse --quiet --json "$d/report.json" "$d"/*.hpr 2>/dev/null || true
    t1=$(now)
    sum=$(calc "$sum + $t1 - $t0")
  done
  t0=$(now)
  "$quorvik" batch --quiet --jobs "$jobs" --out "$work/out" "$work/root" >/dev/null || true
  t1=$(now)
  "$quorvik" batch --quiet --jobs "$jobs" --out "$work/out" "$work/root" >/dev/null || true
  t2=$(now)
  first=$(elapsed "$t0" "$t1") second=$(elapsed "$t1" "$t2")
  singles+=("$sum") firsts+=("$first") seconds+=("$second")
  echo "run $run: singles $(fmt "$sum") s, batch $(fmt "$first") s ($(fmt "$(calc "$first / $sum")")), rerun $(fmt "$second") s ($(fmt "$(calc "$second / $first")"))" >&2
done
ms=$(printf '%s\n' "${singles[@]}" | median)
mf=$(printf '%s\n' "${firsts[@]}" | median)
m2=$(printf '%s\n' "${seconds[@]}" | median)
failed=$(grep -c ',failed,' "$work/out/summary.csv" || true)
echo "objects: $objects of $stems stems, jobs $jobs, runs $runs, failed objects in the summary: $failed"
echo "median sum of single analyses: $(fmt "$ms") s"
echo "median batch, first run:       $(fmt "$mf") s   ratio to the singles: $(fmt "$(calc "$mf / $ms")") (target <= 0.6)"
echo "median batch, nothing changed: $(fmt "$m2") s   ratio to the first run: $(fmt "$(calc "$m2 / $mf")") (target < 0.1)"
fi
[[ ,$parts, == *,page,* ]] || exit 0

# The page of a large object in the browser.
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then echo "chromium missing: page not timed" >&2; exit 0; fi
mkdir -p "$work/page"
"$standsim" --seed 7 --stems "$pageStems" --quiet --out "$work/page/object"
"$quorvik" analyse --quiet --json "$work/page/report.json" --html "$work/page/report.html" "$work/page/object"/*.hpr
echo '<!DOCTYPE html><html><body><script>document.documentElement.setAttribute("data-ready","1")</script></body></html>' >"$work/page/empty.html"
# Wall time of the browser opening the page and taking its picture.
open_page() {
  local t0 t1
  t0=$(now)
  HOME="$work/page" "$browser" --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/page/profile" \
    --hide-scrollbars --window-size=1200,1000 --screenshot="$work/page/shot.png" "file://$1" >/dev/null 2>&1
  t1=$(now)
  elapsed "$t0" "$t1"
}
# The page's own clock: milliseconds from navigation to its script's end and to its first frame.
page_clock() {
  HOME="$work/page" "$browser" --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/page/profile" \
    --virtual-time-budget=5000 --dump-dom "file://$work/page/report.html" 2>/dev/null >"$work/page/dom.html"
  echo "$(grep -o 'data-ready-ms="[0-9]*"' "$work/page/dom.html" | grep -o '[0-9]*') $(grep -o 'data-painted-ms="[0-9]*"' "$work/page/dom.html" | grep -o '[0-9]*')"
}
pages=() empties=() readies=() painteds=()
for run in $(seq 1 "$runs"); do
  empties+=("$(open_page "$work/page/empty.html")")
  pages+=("$(open_page "$work/page/report.html")")
  read -r ready painted <<<"$(page_clock)"
  readies+=("${ready:-0}") painteds+=("${painted:-0}")
done
mp=$(printf '%s\n' "${pages[@]}" | median)
me=$(printf '%s\n' "${empties[@]}" | median)
mr=$(printf '%s\n' "${readies[@]}" | median)
mpt=$(printf '%s\n' "${painteds[@]}" | median)
size=$(stat -c %s "$work/page/report.html")
echo "page of $(grep -o '"accepted": [0-9]*' "$work/page/report.json" | grep -o '[0-9]*$') stems ($((size / 1024)) KiB), medians:"
echo "  chromium start, open, picture: $(fmt "$mp") s (an empty page: $(fmt "$me") s; the page's own share $(fmt "$(calc "$mp - $me")") s; target < 3 s)"
echo "  page's clock: script done at $mr ms, first frame at $mpt ms"
