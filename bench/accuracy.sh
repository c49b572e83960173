#!/usr/bin/env bash
# How close the analysis comes to the truth of simulated thinnings: runs
# standsim and `quorvik analyse` over fixed seeds and conditions, compares
# each report with its truth.json (bench/accuracy.py) and writes the table
# bench/ACCURACY.md. Public tools only (bash, coreutils, python3).
#
# usage: bench/accuracy.sh [--seeds N] [--jobs N] [--work DIR] [--only NAME,...] [--out FILE]
#   builds nothing: uses build/release/src/cli/quorvik and build/release/tools/standsim/standsim
#   --seeds N   seeds 1..N of every condition (default 10)
#   --jobs N    runs at a time (default: every core)
#   --only      the conditions to run, by name (default: all)
#   --out FILE  the table (default bench/ACCURACY.md)
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=10 jobs=$(nproc) work=/tmp/quorvik-accuracy only="" out=bench/ACCURACY.md
while [ $# -gt 0 ]; do
  case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
standsim=build/release/tools/standsim/standsim
quorvik=build/release/src/cli/quorvik
for b in "$standsim" "$quorvik"; do
  [ -x "$b" ] || { echo "missing $b: build the release preset first" >&2; exit 1; }
done

# name|standsim options[|quorvik analyse options] (one object of 4 ha, the
# three default sub-stands unless a condition gives its own). The receiver
# conditions split the same spread per axis between the wander and the
# jitter: each part sigma/sqrt(2), so wander and jitter add up to sigma.
conditions=(
  "default: komatsu; roads 20 m apart; GPS error 1.5 m; grade 0.30|"
  "grade template|--grade template"
  "grade heavy|--grade heavy"
  "grade light|--grade light"
  "GPS error 2 m|--gps-sigma 2"
  "GPS error 4 m|--gps-sigma 4"
  "GPS error 6 m|--gps-sigma 6"
  "GPS error 2 m + smoothing|--gps-sigma 2|--set cbUtjamnaPositioner=true"
  "GPS error 4 m + smoothing|--gps-sigma 4|--set cbUtjamnaPositioner=true"
  "GPS error 6 m + smoothing|--gps-sigma 6|--set cbUtjamnaPositioner=true"
  "receiver 2 m|--gps-wander 1.41 --gps-jitter 1.41"
  "receiver 4 m|--gps-wander 2.83 --gps-jitter 2.83"
  "receiver 6 m|--gps-wander 4.24 --gps-jitter 4.24"
  "receiver 2 m + smoothing|--gps-wander 1.41 --gps-jitter 1.41|--set cbUtjamnaPositioner=true"
  "receiver 4 m + smoothing|--gps-wander 2.83 --gps-jitter 2.83|--set cbUtjamnaPositioner=true"
  "receiver 6 m + smoothing|--gps-wander 4.24 --gps-jitter 4.24|--set cbUtjamnaPositioner=true"
  "wander 4 m alone|--gps-wander 4"
  "wander 4 m alone + smoothing|--gps-wander 4|--set cbUtjamnaPositioner=true"
  "slow wander 4 m alone (10 min)|--gps-wander 4 --gps-wander-time 600"
  "slow wander 4 m alone (10 min) + smoothing|--gps-wander 4 --gps-wander-time 600|--set cbUtjamnaPositioner=true"
  "jitter 4 m alone|--gps-jitter 4"
  "jitter 4 m alone + smoothing|--gps-jitter 4|--set cbUtjamnaPositioner=true"
  "default + smoothing||--set cbUtjamnaPositioner=true"
  "komatsu-ext|--machine komatsu-ext"
  "johndeere|--machine johndeere"
  "rottne|--machine rottne"
  "ecolog|--machine ecolog"
  "road spacing 16 m|--road-spacing 16"
  "road spacing 24 m|--road-spacing 24"
  "one species (pine)|--stands 1 --stand 18:1600:26:100/0/0/0/0"
  "mixed|--stands 1 --stand 18:1600:26:40/35/20/0/5"
)

rm -rf "$work"
mkdir -p "$work"
: >"$work/jobs"
for i in "${!conditions[@]}"; do
  name=${conditions[$i]%%|*}
  if [ -n "$only" ] && [[ ",$only," != *",$name,"* ]]; then continue; fi
  for seed in $(seq 1 "$seeds"); do echo "$i $seed" >>"$work/jobs"; done
  printf '%s\n' "${conditions[$i]}" >"$work/condition_$i"
done

run_one() {
  local i=$1 seed=$2
  local dir=$work/c${i}_s${seed} opts analyse
  opts=$(cut -d'|' -f2 "$work/condition_$i")
  analyse=$(cut -d'|' -f3 "$work/condition_$i")
  # shellcheck disable=SC2086
  "$standsim" --seed "$seed" --out "$dir" --quiet $opts
  # shellcheck disable=SC2086
  "$quorvik" analyse --quiet $analyse --json "$dir/report.json" "$dir"/*.hpr 2>"$dir/analyse.log" || true
  python3 bench/accuracy.py one "$dir" "$i" "$seed" >"$dir/result.json"
  # the files are large; the result holds what the table needs
  rm -f "$dir"/*.hpr
}
export -f run_one
export work standsim quorvik

start=$(date +%s)
xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"' <"$work/jobs"
end=$(date +%s)
runs=$(wc -l <"$work/jobs")
python3 bench/accuracy.py table "$work" "$out" "$((end - start))" "$jobs" "$seeds" "$(nproc)"
echo "$runs runs in $((end - start)) s on $jobs parallel jobs; table in $out"
