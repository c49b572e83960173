#!/usr/bin/env bash
# The index page of many objects opened by a headless browser:
# - the monitored folder's page of simulated objects (quorvik watch --html)
#   opens without a console message and every row's link points at a report
#   page that exists;
# - on a page of six made-up objects of known figures, the sorting and the
#   filters set from the address (#sort=, #q=, #status=, #only=) show the
#   rows expected, in the order expected, and the awkward folder names'
#   links reach their files;
# - a page of 10 000 objects opens with its first 500 rows listed; the
#   times it takes are printed, not checked (a shared machine's times say
#   little).
# usage: check_index_page.sh STANDSIM QUORVIK INDEX_PAGE_SAMPLE WORKDIR
set -euo pipefail
standsim=$1 quorvik=$2 sample=$3 work=$4
source "$(dirname "$0")/browser.sh"
rm -rf "$work"
mkdir -p "$work/drop" "$work/staging"

fail=0
# The data-i of the shown rows of a dumped page, in their order.
shown_rows() {
  grep -o '<tr data-i="[0-9]*"[^>]*>' "$work/dom-$1.html" | grep -v 'hidden' | grep -o 'data-i="[0-9]*"' |
    grep -o '[0-9]*' | tr '\n' ' ' | sed 's/ $//'
}
# Every link of the table's rows exists below FOLDER (the address decoded);
# their number goes to $links.
links_exist() {
  local name=$1 folder=$2
  links=0
  while IFS= read -r href; do
    local path
    path=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1]))' "$href")
    if [ ! -f "$folder/$path" ]; then
      echo "FAIL ($name): the link $href names no file" >&2
      fail=1
    fi
    links=$((links + 1))
  done < <(grep -o '<td><a href="[^"]*"' "$work/dom-$name.html" | sed 's/^<td><a href="//; s/"$//; s/&amp;/\&/g')
}
expect_rows() {  # name, address suffix, expected shown rows
  open_page "$1" "$work/sample/index.html" "$2"
  local got
  got=$(shown_rows "$1")
  if [ "$got" != "$3" ]; then
    echo "FAIL ($1): address $2 shows rows '$got', not '$3'" >&2
    fail=1
  fi
}

# The monitored folder's page of three simulated objects.
"$standsim" --seed 21 --objects 3 --files 1 --area 1 --quiet --out "$work/staging"
mv "$work/staging"/*.hpr "$work/drop/"
touch -d '1 hour ago' "$work/drop"/*.hpr
"$quorvik" watch --once --quiet --html --lang en "$work/drop"
open_page watch "$work/drop/index.html" ""
links_exist watch "$work/drop"
if [ "$links" -ne 3 ]; then
  echo "FAIL (watch): $links links to report pages, 3 objects were analysed" >&2
  fail=1
fi
dots=$(grep -o '<circle class="dot' "$work/dom-watch.html" | wc -l)
if [ "$dots" -ne 3 ]; then
  echo "FAIL (watch): $dots dots on the map for 3 objects" >&2
  fail=1
fi

# Six made-up objects: 0 VO10 (900 stems), 1 VO2 (120, kept), 2 "Skog norra #1"
# (450), 3 failed without figures, 4 "å-sen: x?" (3000), 5 "Ö" (75).
"$sample" "$work/sample" small
start=$(date +%s%N)
expect_rows plain "" "0 1 2 3 4 5"
small_took=$((($(date +%s%N) - start) / 1000000))
expect_rows stems "#sort=stems" "5 1 2 0 4 3"
expect_rows stems-down "#sort=-stems" "4 0 2 1 5 3"
expect_rows text "#q=norra" "2"
expect_rows verdict-word "#q=red" "0"
expect_rows failed "#status=failed" "3"
expect_rows one "#only=VO2" "1"
expect_rows together "#sort=-stems&status=analysed&q=GREEN" "0 2 5"
open_page names "$work/sample/index.html" "#sort=object"
order=" $(shown_rows names) "
if [[ "$order" != *" 1 "*"0 "* ]]; then
  echo "FAIL (names): VO2 does not come before VO10 when sorted by name: $order" >&2
  fail=1
fi
links_exist names "$work/sample"
if [ "$links" -ne 5 ]; then
  echo "FAIL (names): $links links, 5 objects have a report page" >&2
  fail=1
fi

# 10 000 objects, opened as they are and sorted and filtered from the address.
"$sample" "$work/large" 10000
for run in open sorted; do
  suffix=""
  [ $run = sorted ] && suffix="#sort=-stems&q=green"
  start=$(date +%s%N)
  open_page "large-$run" "$work/large/index.html" "$suffix"
  took=$((($(date +%s%N) - start) / 1000000))
  attr() { grep -o "$1=\"[0-9]*\"" "$work/dom-large-$run.html" | grep -o '[0-9]*' || echo "?"; }
  rows=$(grep -o '<tr data-i=' "$work/dom-large-$run.html" | wc -l)
  listed=$(shown_rows "large-$run" | wc -w)
  if [ "$rows" -ne 10000 ] || [ "$listed" -ne 500 ]; then
    echo "FAIL (large-$run): $rows rows of 10000, $listed listed (the first 500 are)" >&2
    fail=1
  fi
  echo "10000 objects ($run$suffix): script done at $(attr data-ready-ms) ms (address state $(attr data-state-ms) ms)," \
    "browser run $took ms (six objects: $small_took ms), page $(($(stat -c %s "$work/large/index.html") / 1024)) KiB"
done

[ $fail -eq 0 ] && echo "index page: links reach their pages, sorting and filters from the address work, no console message"
exit $fail
