#!/usr/bin/env bash
# The opening read one file after the other (QUORVIK_READING_THREADS=1, the
# reading as it was) and on every core, in turns in one run, so that both
# see the same machine: ROUNDS rounds (5 by default) of bench_opening with
# one run each, then the medians of each row's seconds and of its ratio to
# the parse-only time of the same round.
#
#   bench/opening-turns.sh                      the 100 000-stem object in 25 files
#   FILES=1 bench/opening-turns.sh              the same stems in one file of about 430 MB
#   SIZES=10000,100000,1000000 ROUNDS=3 bench/opening-turns.sh
#   PARTS=whole bench/opening-turns.sh         only the opening of the files as written
#
# WORK (default /dev/shm/quorvik-bench) holds the simulated objects; in
# memory, the times are the program's and not the disk's.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
sizes=${SIZES:-100000}
work=${WORK:-/dev/shm/quorvik-bench}
bench=build/release/bench/bench_opening
standsim=build/release/tools/standsim/standsim
extra=()
[ -n "${FILES:-}" ] && extra=(--files "$FILES")
cores=$(nproc)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq "$rounds"); do
  for threads in 1 "$cores"; do
    QUORVIK_READING_THREADS=$threads "$bench" --standsim "$standsim" --sizes "$sizes" --runs 1 \
      --parts "${PARTS:-full,whole}" --work "$work" "${extra[@]}" | sed "s/^/$threads\t/" >>"$out"
  done
done
python3 - "$out" "$cores" <<'PY'
import re, statistics, sys
rows = {}
order = []
for line in open(sys.argv[1]):
    threads, rest = line.rstrip("\n").split("\t", 1)
    m = re.match(r"(\d+)\s+(.+?)\s{2,}([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)$", rest)
    mem = re.match(r"(\d+)\s+(peak memory.*?)\s{2,}([\d.]+) MB\s+files ([\d.]+) MB\s+ratio ([\d.]+)", rest)
    if m:
        key = (m.group(1), m.group(2).strip())
        vals = (float(m.group(3)), float(m.group(6)))
    elif mem:
        key = (mem.group(1), mem.group(2).strip() + " (MB, x files)")
        vals = (float(mem.group(3)), float(mem.group(5)))
    else:
        continue
    if key not in order:
        order.append(key)
    rows.setdefault(key, {}).setdefault(threads, []).append(vals)
cores = sys.argv[2]
print(f"{'stems':>8}  {'row':<52} {'1 thread':>18} {cores + ' threads':>18}")
for key in order:
    cells = []
    for t in ("1", cores):
        v = rows[key].get(t, [])
        if not v:
            cells.append(f"{'-':>18}")
            continue
        s = statistics.median(x[0] for x in v)
        r = statistics.median(x[1] for x in v)
        cells.append(f"{s:9.3f} {r:6.2f}x".rjust(18))
    print(f"{key[0]:>8}  {key[1]:<52} {cells[0]} {cells[1]}")
PY
