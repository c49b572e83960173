#!/usr/bin/env bash
# The batch on a real Slurm cluster: a one-node cluster on this machine
# (tests/slurm/cluster.sh), 20 simulated objects with one broken, and
# scripts/slurm/quorvik-batch.sh against the one-machine batch:
#  - the script refuses bad options with status 2, and submits nothing for
#    a ROOT without object folders;
#  - every report and report page the array wrote (the batch option --html
#    given through the script) equals the one-machine batch's byte for
#    byte, the summaries are equal but for the seconds taken, the broken
#    object fails in both (its task's log says why), and ROOT is left
#    exactly as it was;
#  - two tasks cancelled while pending leave their objects `missing` in the
#    summary (no retry), a second run analyses just those two and keeps the
#    rest, and a run with a retry finishes cancelled tasks by itself.
# Needs root (slurmd starts the jobs) and Slurm and munge installed; says it
# is skipped otherwise. Run by test.sh.
# usage: check_slurm_batch.sh [QUORVIK [STANDSIM]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
quorvik=$(readlink -f "${1:-$repo/build/release/src/cli/quorvik}")
standsim=$(readlink -f "${2:-$repo/build/release/tools/standsim/standsim}")
script=$repo/scripts/slurm/quorvik-batch.sh

for c in slurmctld slurmd munged sbatch; do
  if ! command -v "$c" >/dev/null 2>&1; then
    echo "slurm batch check skipped: $c is not installed"
    exit 0
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "slurm batch check skipped: slurmd needs root"
  exit 0
fi
for p in "$quorvik" "$standsim"; do
  [ -x "$p" ] || { echo "FAIL: $p is not built" >&2; exit 1; }
done

started=$SECONDS
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
phase() { echo "-- $* ($((SECONDS - started)) s)"; }

source "$here/cluster.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvik-slurm-check.XXXXXX")
finish() {
  local status=$?
  cluster_stop
  if [ "$status" != 0 ] || [ "$failures" != 0 ]; then
    echo "slurm batch check: scratch folder kept: $work" >&2
  else
    rm -rf "$work"
  fi
}

# Bad usage: refused before anything is planned or submitted.
phase "options"
mkdir -p "$work/empty"
while IFS='|' read -r why args; do
  read -r -a argv <<<"$args"
  set +e
  bash "$script" --quorvik "$quorvik" "${argv[@]}" >"$work/usage.out" 2>"$work/usage.err"
  status=$?
  set -e
  if [ "$status" != 2 ] || ! grep -q "Try 'quorvik-batch.sh --help'" "$work/usage.err"; then
    fail "$why: status $status, not 2 with a usage message: $(cat "$work/usage.err")"
  fi
  [ ! -e "$work/out-usage" ] || fail "$why: the output folder was made"
done <<EOF
no OUT|$work/empty
an unknown option|--nodes 2 $work/empty $work/out-usage
a parallel of 0|--parallel 0 $work/empty $work/out-usage
tasks per job not a number|--tasks-per-job two $work/empty $work/out-usage
a negative retry count|--retries -1 $work/empty $work/out-usage
no cores per task|--cpus-per-task 0 $work/empty $work/out-usage
a value missing|$work/empty $work/out-usage --mem
ROOT not a folder|$work/nothing-here $work/out-usage
the script's own batch option|$work/empty $work/out-usage -- --out /tmp/x
not a program|--quorvik $work/empty $work/empty $work/out-usage
EOF

# A ROOT without object folders: the plan says so, nothing is submitted.
set +e
bash "$script" --quorvik "$quorvik" "$work/empty" "$work/out-empty" >"$work/empty.out" 2>"$work/empty.err"
status=$?
set -e
[ "$status" = 1 ] || fail "no object folder: status $status, not 1"
! grep -q job "$work/empty.out" && [ ! -e "$work/out-empty/slurm" ] ||
  fail "no object folder: a job was submitted: $(cat "$work/empty.out")"

phase "cluster"
cluster_start || { rm -rf "$work"; exit 1; }
trap finish EXIT

# 20 objects, one of them a production file cut to a third.
phase "objects"
root=$work/root
# (two at a time; a plain `wait` would wait for the cluster's daemons too)
for i in $(seq 1 2 19); do
  pids=()
  for j in "$i" "$((i + 1))"; do
    [ "$j" -le 19 ] || continue
    "$standsim" --seed "$((100 + j))" --area 1 --quiet --out "$root/$(printf 'object%02d' "$j")" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || fail "standsim did not make one of objects $i and $((i + 1))"; done
done
mkdir -p "$root/broken"
first=$(ls "$root/object01"/*.hpr | head -n 1)
head -c "$(($(stat -c %s "$first") / 3))" "$first" >"$root/broken/cut.hpr"

# ROOT as bytes: every path, and every file's checksum.
root_listing() {
  (cd "$root" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
root_listing >"$work/root.before"

phase "one-machine batch"
set +e
"$quorvik" batch --quiet --html --out "$work/out1" "$root" >"$work/out1.out" 2>"$work/out1.err"
status=$?
set -e
[ "$status" = 1 ] || fail "one-machine batch: status $status, not 1 (one object broken)"

phase "slurm batch"
set +e
bash "$script" --quorvik "$quorvik" --wait --mem 500M --time 10:00 "$root" "$work/out2" -- --html >"$work/out2.out" 2>"$work/out2.err"
status=$?
set -e
cat "$work/out2.out"
[ "$status" = 1 ] || fail "slurm batch: status $status, not 1 (one object broken): $(cat "$work/out2.err")"
grep -q '^array job: [0-9]* (tasks 0-19)$' "$work/out2.out" || fail "slurm batch: no array job of 20 tasks printed"
grep -q '^collect job: [0-9]*$' "$work/out2.out" || fail "slurm batch: no collect job printed"
grep -q '^objects: 20, analysed or kept: 19, failed: 1$' "$work/out2.out" || fail "slurm batch: the collect's counts are not printed"
ls "$work/out2/slurm"/task-*_19.log >/dev/null 2>&1 || fail "slurm batch: no log of task 19 in OUT/slurm"

# The object names as the summary lists them.
summary_column() { # FILE COLUMN: "object value" per line
  python3 - "$1" "$2" <<'EOF'
import csv, sys
for row in csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")):
    print(row["object"], row[sys.argv[2]])
EOF
}
# summary.csv and summary.json without the seconds taken.
without_seconds() {
  python3 - "$1" <<'EOF'
import csv, json, sys, os
out = sys.argv[1]
rows = list(csv.reader(open(os.path.join(out, "summary.csv"), newline="", encoding="utf-8")))
col = rows[0].index("seconds")
for r in rows:
    del r[col]
    print(r)
def drop(v):
    if isinstance(v, dict):
        return {k: drop(x) for k, x in v.items() if k != "seconds"}
    if isinstance(v, list):
        return [drop(x) for x in v]
    return v
print(json.dumps(drop(json.load(open(os.path.join(out, "summary.json"), encoding="utf-8"))), sort_keys=True, indent=1))
EOF
}

phase "comparing"
for d in "$work/out1" "$work/out2"; do
  [ -f "$d/summary.csv" ] && [ -f "$d/summary.json" ] && [ -f "$d/index.html" ] || fail "no summary or index page in $d"
done
if [ "$failures" = 0 ]; then
  summary_column "$work/out2/summary.csv" status >"$work/status2"
  grep -qx 'broken failed' "$work/status2" || fail "the broken object is not failed in the summary: $(cat "$work/status2")"
  [ "$(grep -c ' analysed$' "$work/status2")" = 19 ] || fail "not 19 objects analysed: $(cat "$work/status2")"
  for i in $(seq 1 19); do
    name=$(printf 'object%02d' "$i")
    for f in report.json report.html; do
      cmp -s "$work/out1/$name/$f" "$work/out2/$name/$f" ||
        fail "$name: the array's $f differs from the one-machine batch's"
    done
  done
  without_seconds "$work/out1" >"$work/summary1"
  without_seconds "$work/out2" >"$work/summary2"
  diff -u "$work/summary1" "$work/summary2" >&2 || fail "the summaries differ beyond the seconds taken"
fi
root_listing >"$work/root.after"
diff -u "$work/root.before" "$work/root.after" >&2 || fail "ROOT changed"

# runs the script with --wait in the background, cancels the array's tasks
# given, and waits for it; its output in $work/$name.out and .err
run_cancelling() { # NAME "TASK TASK" SCRIPT-OPTIONS...
  local name=$1 cancel=$2 pid a t
  shift 2
  bash "$script" --quorvik "$quorvik" --wait "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  local deadline=$((SECONDS + 30))
  until grep -q '^array job: ' "$work/$name.out" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  a=$(sed -n 's/^array job: \([0-9]*\) .*/\1/p' "$work/$name.out" | head -n 1)
  if [ -z "$a" ]; then
    fail "$name: no array job printed"
  else
    for t in $cancel; do scancel "${a}_$t" || fail "$name: task $t not cancelled"; done
  fi
  set +e
  wait "$pid"
  run_status=$?
  set -e
}

# The plan's order of the objects: task i analyses the i-th. The two
# cancelled are the last two good ones, so that they are still pending when
# cancelled (--parallel 1 runs the tasks one after the other).
phase "cancelled tasks"
mapfile -t order < <(python3 - "$work/out2/plan.json" <<'EOF'
import json, sys
plan = json.load(open(sys.argv[1], encoding="utf-8"))
for o in plan["objects"]:
    print(o["name"] if isinstance(o, dict) else o)
EOF
)
[ "${#order[@]}" = 20 ] || fail "the plan does not list 20 objects: ${order[*]}"
# The broken object's task says why it failed, in its log.
for i in "${!order[@]}"; do
  if [ "${order[i]}" = broken ]; then
    grep -q '^quorvik batch: broken: not read: files/cut.hpr' "$work/out2/slurm"/task-*_"$i".log ||
      fail "the log of task $i does not say why broken failed"
  fi
done
cancelled=() tasks=()
for ((i = 19; i >= 0 && ${#cancelled[@]} < 2; i--)); do
  [ "${order[i]}" = broken ] && continue
  cancelled+=("${order[i]}")
  tasks+=("$i")
done
# Those two analysed anew, the others current: their tasks only keep them.
rm -rf "${work:?}/out2/${cancelled[0]}" "${work:?}/out2/${cancelled[1]}"
run_cancelling cancel "${tasks[*]}" --parallel 1 --retries 0 "$root" "$work/out2" -- --html
[ "$run_status" = 1 ] || fail "cancelled run: status $run_status, not 1"
expected_missing=$(printf '%s\n' "${tasks[@]}" | sort -n | paste -sd,)
grep -qx "missing tasks: $expected_missing" "$work/cancel.out" ||
  fail "cancelled run: the collect does not name tasks $expected_missing missing: $(cat "$work/cancel.out")"
collect=$(sed -n 's/^collect job: \([0-9]*\)$/\1/p' "$work/cancel.out")
summary_column "$work/out2/summary.csv" status >"$work/status-cancel"
summary_column "$work/out2/summary.csv" failure >"$work/failure-cancel"
for name in "${cancelled[@]}"; do
  grep -qx "$name missing" "$work/status-cancel" || fail "cancelled run: $name is not missing: $(cat "$work/status-cancel")"
  grep -qx "$name no result yet" "$work/failure-cancel" || fail "cancelled run: $name's failure is not 'no result yet'"
  grep -q "$name" "$work/out2/slurm/collect-$collect.log" || fail "cancelled run: the collect's log does not name $name"
done
[ "$(grep -c ' missing$' "$work/status-cancel")" = 2 ] || fail "cancelled run: not just two missing: $(cat "$work/status-cancel")"
[ "$(grep -c ' kept$' "$work/status-cancel")" = 17 ] || fail "cancelled run: not 17 kept: $(cat "$work/status-cancel")"

phase "the run after"
set +e
bash "$script" --quorvik "$quorvik" --wait "$root" "$work/out2" -- --html >"$work/after.out" 2>"$work/after.err"
status=$?
set -e
[ "$status" = 1 ] || fail "run after: status $status, not 1 (the broken object)"
summary_column "$work/out2/summary.csv" status >"$work/status-after"
for name in "${order[@]}"; do
  case $name in
    broken) want=failed ;;
    "${cancelled[0]}" | "${cancelled[1]}") want=analysed ;;
    *) want=kept ;;
  esac
  grep -qx "$name $want" "$work/status-after" || fail "run after: $name is not $want: $(grep "^$name " "$work/status-after")"
done
for name in "${cancelled[@]}"; do
  cmp -s "$work/out1/$name/report.json" "$work/out2/$name/report.json" || fail "run after: $name's report differs"
done

# With a retry (the default), cancelled tasks are submitted again by the
# collect job, and the run ends with every object there.
phase "a retry"
rm -rf "${work:?}/out2/${cancelled[0]}" "${work:?}/out2/${cancelled[1]}"
run_cancelling retry "${tasks[*]}" --parallel 1 "$root" "$work/out2" -- --html
[ "$run_status" = 1 ] || fail "retried run: status $run_status, not 1 (the broken object)"
grep -q '^collect job (retry): [0-9]*$' "$work/retry.out" || fail "retried run: no retry collect job: $(cat "$work/retry.out")"
grep -q '^objects: 20, analysed or kept: 19, failed: 1$' "$work/retry.out" || fail "retried run: not every object there: $(cat "$work/retry.out")"
summary_column "$work/out2/summary.csv" status >"$work/status-retry"
for name in "${cancelled[@]}"; do
  grep -qx "$name analysed" "$work/status-retry" || fail "retried run: $name not analysed by the retry"
done
root_listing >"$work/root.after"
diff -u "$work/root.before" "$work/root.after" >&2 || fail "ROOT changed"

phase "done"
if [ "$failures" != 0 ]; then
  echo "slurm batch check: $failures failed" >&2
  exit 1
fi
echo "slurm batch check: passed in $((SECONDS - started)) s"
