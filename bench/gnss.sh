#!/usr/bin/env bash
# How the position quality figures of `quorvik analyse` (the report's "gnss")
# respond to the receiver's error: simulates objects with standsim for each
# GPS error and machine over fixed seeds, analyses them, and prints one row
# per condition (bench/gnss.py). Public tools only (bash, coreutils, python3).
#
# usage: bench/gnss.sh [--seeds N] [--jobs N] [--area HA] [--work DIR] [--extra "NAME|OPTIONS"]...
#   builds nothing: uses build/release/src/cli/quorvik and build/release/tools/standsim/standsim
#   --seeds N   seeds 1..N of every condition (default 3)
#   --jobs N    runs at a time (default 2)
#   --area HA   area of each simulated object (default 2)
#   --extra     one more condition: a name and standsim options, run for every machine
# The receiver's error per axis is either --gps-sigma (each stem keeps 0.9 of
# the last stem's error) or a slow wander plus a jitter new for every stem,
# named by their combined spread (the root of the sum of squares).
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=3 jobs=2 area=2 work=/tmp/quorvik-gnss
extras=()
while [ $# -gt 0 ]; do
  case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --area) area=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --extra) extras+=("$2"); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
standsim=build/release/tools/standsim/standsim
quorvik=build/release/src/cli/quorvik
for b in "$standsim" "$quorvik"; do
  [ -x "$b" ] || { echo "missing $b: build the release preset first" >&2; exit 1; }
done

# name|standsim options
conditions=(
  "sigma 1.5 m|--gps-sigma 1.5"
  "sigma 2 m|--gps-sigma 2"
  "sigma 3 m|--gps-sigma 3"
  "sigma 4 m|--gps-sigma 4"
  "sigma 6 m|--gps-sigma 6"
  "1.5 m: wander 1.2 + jitter 0.9|--gps-wander 1.2 --gps-jitter 0.9"
  "1.5 m: wander 0.9 + jitter 1.2|--gps-wander 0.9 --gps-jitter 1.2"
  "2 m: wander 1.6 + jitter 1.2|--gps-wander 1.6 --gps-jitter 1.2"
  "4 m: wander 3.2 + jitter 2.4|--gps-wander 3.2 --gps-jitter 2.4"
  "4 m: wander 2.4 + jitter 3.2|--gps-wander 2.4 --gps-jitter 3.2"
  "4 m: wander 3.9 + jitter 0.9|--gps-wander 3.9 --gps-jitter 0.9"
)
conditions+=("${extras[@]}")
machines=(komatsu johndeere rottne ecolog)

rm -rf "$work"
mkdir -p "$work"
: >"$work/jobs"
for i in "${!conditions[@]}"; do
  printf '%s\n' "${conditions[$i]}" >"$work/condition_$i"
  for m in "${machines[@]}"; do
    for seed in $(seq 1 "$seeds"); do echo "$i $m $seed" >>"$work/jobs"; done
  done
done

run_one() {
  local i=$1 machine=$2 seed=$3
  local dir=$work/c${i}_${machine}_s${seed} opts
  opts=$(cut -d'|' -f2- "$work/condition_$i")
  # shellcheck disable=SC2086
  "$standsim" --seed "$seed" --machine "$machine" --area "$area" --out "$dir" --quiet $opts
  "$quorvik" analyse --quiet --json "$dir/report.json" "$dir"/*.hpr 2>"$dir/analyse.log" || true
  python3 bench/gnss.py one "$dir/report.json" "$i" "$machine" "$seed" >"$dir/result.json"
  rm -f "$dir"/*.hpr
}
export -f run_one
export work standsim quorvik area

xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" "$2"' <"$work/jobs"
python3 bench/gnss.py table "$work"
