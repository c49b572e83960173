#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build/fuzz and
# runs each for SECONDS (default 60) on its corpus, one process per target,
# FUZZ_PARALLEL targets at a time (default: the number of cores).
#   fuzz/run.sh [SECONDS] [TARGET...]
# New inputs that reach new code go to build/fuzz/found/<target> (the corpus in
# the tree is not touched; copy what is worth keeping to corpus/regress/<target>).
# A crash, leak, hang (over 10 s) or sanitizer report is saved in
# build/fuzz/crashes/<target>/, and build/fuzz/crashes/REPRODUCE gets the
# command that repeats it. Exits 1 when any target found one. The figures of
# the run (executions, coverage in edges) go to build/fuzz/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=$root/build/fuzz
. "$root/fuzz/targets.sh"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
parallel=${FUZZ_PARALLEL:-$(nproc)}

./scripts/install-deps.sh
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVIK_FUZZ=ON -DQUORVIK_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" >/dev/null
fi
cmake --build "$build" -j "$parallel" --target "${targets[@]/#/fuzz_}"

run_one() {
  local t=$1 log=$build/fuzz_$1.log
  mkdir -p "$build/crashes/$t" "$build/found/$t" "$root/fuzz/corpus/regress/$t"
  # Each target runs in its own folder, with a scratch folder of its own.
  local scratch rc=0
  scratch=$(mktemp -d "$scratch_root/quorvik-fuzz-$t.XXXXXX")
  (cd "$build/crashes/$t" && TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
      -dict="$root/fuzz/elements.dict" -artifact_prefix="$build/crashes/$t/" -print_final_stats=1 \
      "$build/found/$t" "$root/fuzz/corpus/$(seeds_of "$t")" "$root/fuzz/corpus/regress/$t" >"$log" 2>&1) || rc=$?
  rm -rf -- "$scratch"
  return $rc
}

mkdir -p "$build/crashes"
: > "$build/summary.txt"
declare -A pids
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "== $t ($seconds s)"
  run_one "$t" &
  pids[$t]=$!
done
failed=0
for t in "${targets[@]}"; do
  rc=0
  wait "${pids[$t]}" || rc=$?
  log=$build/fuzz_$t.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  echo "$t: seconds $seconds, executions $execs, cov $cov, ft $ft, exit $rc" | tee -a "$build/summary.txt"
  for a in "$build/crashes/$t"/crash-* "$build/crashes/$t"/leak-* "$build/crashes/$t"/timeout-* \
           "$build/crashes/$t"/oom-*; do
    [ -e "$a" ] || continue
    grep -qF "$a" "$build/crashes/REPRODUCE" 2>/dev/null || echo "$build/fuzz/fuzz_$t $a" >> "$build/crashes/REPRODUCE"
  done
  if [ $rc -ne 0 ]; then
    failed=1
    echo "  $t found a fault: see $log; the commands of $build/crashes/REPRODUCE repeat it" >&2
    grep -m1 -A30 'ERROR\|runtime error\|==ERROR\|deadly signal\|Timeout\|leak' "$log" >&2 || tail -30 "$log" >&2
  fi
done
exit $failed
