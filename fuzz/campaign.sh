#!/usr/bin/env bash
# A long fuzzing campaign that can be stopped and resumed: runs the targets in
# turns, in slices of SLICE seconds of wall time, at the lowest priority (so
# builds and other work on the machine go first), until each target has had
# CPU_SECONDS of processor time (user + system) in all. What each target has
# had so far is kept in build/fuzz/campaign/<target>.tsv, one line per slice:
#   date  cpu-seconds  executions  cov  ft  exit
# so a campaign spread over several days adds up. The inputs each slice finds
# go to build/fuzz/found/<target> and are the next slice's starting corpus.
# A crash, leak, hang or sanitizer report is kept in build/fuzz/crashes/<target>/
# (as with run.sh) and the campaign goes on with the other targets.
#   fuzz/campaign.sh [CPU_SECONDS [SLICE [TARGET...]]]   (defaults 3600, 600)
#   fuzz/campaign.sh --report                            the sums so far
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/fuzz
state=$build/campaign
mkdir -p "$state"
. "$root/fuzz/targets.sh"

report() {
  printf '%-18s %10s %14s %7s %7s %s\n' target cpu-hours executions cov ft faults
  for t in "${all[@]}"; do
    f=$state/$t.tsv
    [ -f "$f" ] || { printf '%-18s %10s\n' "$t" "-"; continue; }
    awk -v t="$t" -F'\t' '{cpu+=$2; ex+=$3; if ($4>cov) cov=$4; if ($5>ft) ft=$5; if ($6!=0) bad++}
      END {printf "%-18s %10.2f %14d %7d %7d %d\n", t, cpu/3600, ex, cov, ft, bad}' "$f"
  done
}
if [ "${1:-}" = --report ]; then report; exit 0; fi

goal=${1:-3600}
slice=${2:-600}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
parallel=${FUZZ_PARALLEL:-$(nproc)}

cpu_of() { [ -f "$state/$1.tsv" ] && awk -F'\t' '{s+=$2} END {printf "%d", s}' "$state/$1.tsv" || echo 0; }

# Builds the targets once (run.sh with no time builds and runs nothing long).
FUZZ_PARALLEL=$parallel ./fuzz/run.sh 1 "${targets[@]}" >/dev/null || true

slice_of() {
  local t=$1 seconds=$2 log=$state/$t.log
  mkdir -p "$build/crashes/$t" "$build/found/$t" "$root/fuzz/corpus/regress/$t"
  local t0 t1 rc=0
  local scratch
  scratch=$(mktemp -d "$scratch_root/quorvik-campaign-$t.XXXXXX")
  t0=$(date +%s)
  (cd "$build/crashes/$t" && TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    /usr/bin/time -f '%U %S' -o "$state/$t.time" nice -n 19 \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
      -dict="$root/fuzz/elements.dict" -artifact_prefix="$build/crashes/$t/" -print_final_stats=1 \
      "$build/found/$t" "$root/fuzz/corpus/$(seeds_of "$t")" "$root/fuzz/corpus/regress/$t" >"$log" 2>&1) || rc=$?
  t1=$(date +%s)
  rm -rf -- "$scratch"
  local cpu execs cov ft
  cpu=$(awk 'NR==1 && NF==2 {printf "%.0f", $1+$2}' "$state/$t.time" 2>/dev/null)
  [ -n "$cpu" ] || cpu=$((t1 - t0))
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$cpu" "${execs:-0}" "${cov:-0}" "${ft:-0}" "$rc" >>"$state/$t.tsv"
  if [ "$rc" -ne 0 ]; then
    cp "$log" "$build/crashes/$t/campaign-$(date +%s).log"
    for a in "$build/crashes/$t"/crash-* "$build/crashes/$t"/leak-* "$build/crashes/$t"/timeout-* \
             "$build/crashes/$t"/oom-*; do
      [ -e "$a" ] || continue
      grep -qF "$a" "$build/crashes/REPRODUCE" 2>/dev/null || echo "$build/fuzz/fuzz_$t $a" >>"$build/crashes/REPRODUCE"
    done
  fi
}

# Keeps PARALLEL slices running: whenever one ends, the target furthest from
# its goal gets the next slice. A target whose fuzzer is running already (a
# slice of an earlier start of the campaign) is left to it. A slice is no
# longer than what its target still lacks (a little over, at least a minute),
# and near the end no longer than a fourth of what all waiting targets lack
# per core, so the cores run out of work together and none stands idle while
# another finishes a long slice.
running_now() { pgrep -f -- "/fuzz/fuzz_$1 " >/dev/null; }
while :; do
  busy=0
  pending=()
  for t in "${targets[@]}"; do
    if running_now "$t"; then
      busy=$((busy + 1))
    elif [ "$(cpu_of "$t")" -lt "$goal" ]; then
      pending+=("$t")
    fi
  done
  [ "$busy" -eq 0 ] && [ ${#pending[@]} -eq 0 ] && break
  if [ "$busy" -ge "$parallel" ] || [ ${#pending[@]} -eq 0 ]; then
    sleep 2
    continue
  fi
  left=0
  for p in "${pending[@]}"; do left=$((left + goal - $(cpu_of "$p"))); done
  t=$(for p in "${pending[@]}"; do echo "$(cpu_of "$p") $p"; done | sort -n | awk 'NR==1 {print $2}')
  seconds=$((goal - $(cpu_of "$t") + 10))
  share=$((left / (4 * parallel)))
  [ "$seconds" -gt "$share" ] && seconds=$share
  [ "$seconds" -gt "$slice" ] && seconds=$slice
  [ "$seconds" -lt 60 ] && seconds=60
  slice_of "$t" "$seconds" &
  sleep 1  # until its fuzzer runs
done
wait
report
