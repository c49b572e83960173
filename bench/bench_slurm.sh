#!/usr/bin/env bash
# The batch on one machine against the same batch as a Slurm job array
# (scripts/slurm/quorvik-batch.sh) on a one-node cluster started on this
# machine (tests/slurm/cluster.sh): the same objects, fresh results each run.
# Public tools only (bash, coreutils, awk, Slurm, munge). Needs root.
#
# usage: bench/bench_slurm.sh [--objects N] [--stems N] [--runs N] [--work DIR]
#   builds nothing: uses build/release/src/cli/quorvik and build/release/tools/standsim/standsim
#
# Prints a Markdown table of the median wall seconds over --runs runs of:
#   the one-machine batch (`quorvik batch`, one analysis per core);
#   the array, one object a task, and with --tasks-per-job 5;
#   an array of as many tasks that do nothing but `true`, with a dependent
#   job after it: what Slurm itself costs here;
# and the array's overhead per task against the one-machine batch.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
objects=40 stems=4000 runs=3 work=/tmp/quorvik-bench-slurm
while [ $# -gt 0 ]; do
  case $1 in
    --objects) objects=$2; shift 2 ;;
    --stems) stems=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
quorvik=$repo/build/release/src/cli/quorvik
standsim=$repo/build/release/tools/standsim/standsim
for exe in "$quorvik" "$standsim"; do [ -x "$exe" ] || { echo "build the release preset first: $exe" >&2; exit 2; }; done

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
median() { sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

source "$repo/tests/slurm/cluster.sh"
rm -rf "$work"
mkdir -p "$work/root"
echo "simulating $objects objects of $stems stems ..." >&2
for i in $(seq 1 "$objects"); do
  "$standsim" --seed "$((100 + i))" --stems "$stems" --quiet --out "$work/root/obj$i"
done
cluster_start
echo "cluster up: $(nproc) cores on node $CLUSTER_NODE" >&2

# An array of N tasks that only run `true`, and a job after it; waits for that job.
empty_array() {
  local a c
  a=$(sbatch --parsable --array=0-$((objects - 1)) --output=/dev/null --wrap true)
  c=$(sbatch --parsable --dependency=afterany:"$a" --output=/dev/null --wrap true)
  while [ -n "$(squeue --noheader --jobs="$c" 2>/dev/null)" ]; do sleep 0.2; done
}

declare -A times
for run in $(seq 1 "$runs"); do
  rm -rf "$work/out"
  t0=$(now); "$quorvik" batch --quiet --out "$work/out" "$work/root"; t1=$(now)
  times[one]+="$(calc "$t1 - $t0") "
  for k in 1 5; do
    rm -rf "$work/out"
    t0=$(now)
    bash scripts/slurm/quorvik-batch.sh --quorvik "$quorvik" --wait --tasks-per-job "$k" "$work/root" "$work/out" >/dev/null
    t1=$(now)
    times[array$k]+="$(calc "$t1 - $t0") "
  done
  t0=$(now); empty_array; t1=$(now)
  times[empty]+="$(calc "$t1 - $t0") "
  echo "run $run of $runs done" >&2
done

med() { tr ' ' '\n' <<<"${times[$1]}" | grep . | median; }
one=$(med one) a1=$(med array1) a5=$(med array5) empty=$(med empty)
tasks5=$(((objects + 4) / 5))
echo
echo "$objects objects of $stems stems, $(nproc) cores, median of $runs runs"
echo
echo "| how | tasks | wall s | against one machine | per task, s |"
echo "|---|---|---|---|---|"
printf '| one machine: `quorvik batch` | - | %.1f | 1.00 | - |\n' "$one"
printf '| array, one object a task | %d | %.1f | %.2f | +%.2f |\n' "$objects" "$a1" "$(calc "$a1 / $one")" "$(calc "($a1 - $one) / $objects")"
printf '| array, `--tasks-per-job 5` | %d | %.1f | %.2f | +%.2f |\n' "$tasks5" "$a5" "$(calc "$a5 / $one")" "$(calc "($a5 - $one) / $tasks5")"
printf '| array of `true`, and a job after it | %d | %.1f | - | %.2f |\n' "$objects" "$empty" "$(calc "$empty / $objects")"
