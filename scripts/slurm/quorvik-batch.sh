#!/usr/bin/env bash
# Runs `quorvik batch` over every object folder below ROOT as a Slurm job
# array: writes the plan, submits one array task per object (or per
# --tasks-per-job objects) and a collect job that runs when every task has
# ended and writes the summary. See usage() and the README's batch section.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: quorvik-batch.sh [options] ROOT OUT [-- batch options]

Analyses every object folder below ROOT on a Slurm cluster, into OUT, as
`quorvik batch --out OUT ROOT` does on one machine. ROOT and OUT must be
reachable under the same paths from every node (a shared file system).

  1. quorvik batch --plan OUT/plan.json --out OUT [batch options] ROOT
  2. a job array, task i: quorvik batch --task i --plan OUT/plan.json --tasks-per-job K
  3. a collect job after the array (afterany):
     quorvik batch --collect --plan OUT/plan.json --tasks-per-job K
     which writes OUT/summary.csv and OUT/summary.json (and OUT/index.html
     for a plan made with --html).

Options:
  --partition NAME     the partition of the tasks and the collect job
  --mem SIZE           memory per task (sbatch --mem, e.g. 2G)
  --time LIMIT         time limit per task (sbatch --time, e.g. 30:00)
  --cpus-per-task C    cores per task (default 1): the task reads an object's
                       files on that many threads
  --parallel P         at most P tasks at once (the array's %P)
  --tasks-per-job K    objects per array task (default 1); more objects than
                       the cluster's MaxArraySize need a K above 1
  --quorvik PATH       the quorvik program (default: quorvik on PATH)
  --retries R          how often a task left without a result is submitted
                       again (default 1; 0: never)
  --wait               wait for the last collect job and exit with its status
  -h, --help           this text

Batch options after `--` are given to the plan: --force, --html, --export,
--map-image, --boundaries, --manual-roads, --laser, --lang, --crs,
--settings, --set, --installation, --no-stem-correction, --yes, --no.

Logs: OUT/slurm/task-<array job>_<task>.log for each task (why an object
failed, if one did) and
OUT/slurm/collect-<job>.log for each collect job; each object's own
OUT/<object>/analyse.log.

Retry: when the collect finds tasks that left no result (cancelled, out of
time or memory, a node lost) it prints `missing tasks: 3,7`; the collect job
then submits those task indices once more as a new array, with a new collect
job after it, up to --retries times. A task whose object failed is not
submitted again: it would fail the same way. Running this script again with
the same ROOT and OUT analyses only what is not current.

Prints the plan's lines and the job ids. Exit status: 0 submitted (with
--wait: every object analysed or kept); 1 no object folder, a submission
failed (with --wait: some object failed or is missing); 2 bad usage.
EOF
}

die_usage() {
  echo "quorvik-batch.sh: $*" >&2
  echo "Try 'quorvik-batch.sh --help'." >&2
  exit 2
}

positive_int() { [[ $1 =~ ^[1-9][0-9]*$ ]]; }

script=$(readlink -f "${BASH_SOURCE[0]}")
partition="" mem="" time_limit="" cpus=1 parallel="" per_job=1 quorvik="" retries=1
wait_for_end=0 collect_step=0
positional=() batch_options=()

while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --partition|--mem|--time|--cpus-per-task|--parallel|--tasks-per-job|--quorvik|--retries)
      [ $# -ge 2 ] && [ -n "$2" ] || die_usage "$1 needs a value"
      case $1 in
        --partition) partition=$2 ;;
        --mem) mem=$2 ;;
        --time) time_limit=$2 ;;
        --cpus-per-task) positive_int "$2" || die_usage "--cpus-per-task needs a positive number, not '$2'"; cpus=$2 ;;
        --parallel) positive_int "$2" || die_usage "--parallel needs a positive number, not '$2'"; parallel=$2 ;;
        --tasks-per-job) positive_int "$2" || die_usage "--tasks-per-job needs a positive number, not '$2'"; per_job=$2 ;;
        --quorvik) quorvik=$2 ;;
        --retries) [[ $2 =~ ^(0|[1-9][0-9]*)$ ]] || die_usage "--retries needs a number, not '$2'"; retries=$2 ;;
      esac
      shift 2 ;;
    --wait) wait_for_end=1; shift ;;
    # The collect job runs this script again with --collect-step.
    --collect-step) collect_step=1; shift ;;
    --) shift; batch_options=("$@"); break ;;
    -*) die_usage "unknown option '$1'" ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 2 ] || die_usage "needs ROOT and OUT"
for o in "${batch_options[@]}"; do
  case $o in
    --out|--out=*|--plan|--plan=*|--task|--task=*|--collect|--tasks-per-job|--tasks-per-job=*|--jobs|--jobs=*)
      die_usage "$o is set by this script, not a batch option to pass on" ;;
  esac
done

[ -d "${positional[0]}" ] || die_usage "ROOT '${positional[0]}' is not a folder"
root=$(readlink -f "${positional[0]}")
out=$(readlink -m "${positional[1]}")
plan=$out/plan.json
logs=$out/slurm

if [ -z "$quorvik" ]; then
  quorvik=$(command -v quorvik || true)
  [ -n "$quorvik" ] || die_usage "no quorvik on PATH: give --quorvik PATH"
fi
[ -f "$quorvik" ] && [ -x "$quorvik" ] || die_usage "'$quorvik' is not a program"
quorvik=$(readlink -f "$quorvik")

for c in sbatch scontrol; do
  command -v "$c" >/dev/null || { echo "quorvik-batch.sh: $c is missing: is this a Slurm submit host?" >&2; exit 1; }
done

# The sbatch options every task and collect job shares.
common=(--parsable --chdir="$out")
[ -n "$partition" ] && common+=(--partition="$partition")

# submit ARRAY_INDICES RETRIES_LEFT: the task array over ARRAY_INDICES ("0-19"
# or "3,7") and its collect job; prints the two job ids, sets collect_id.
submit() {
  local indices=$1 retries_left=$2 array_id task_script collect_script
  local task_options=("${common[@]}" --job-name=quorvik-task --output="$logs/task-%A_%a.log" --cpus-per-task="$cpus")
  [ -n "$mem" ] && task_options+=(--mem="$mem")
  [ -n "$time_limit" ] && task_options+=(--time="$time_limit")
  # A task reads an object's files on the cores Slurm gave it (where the
  # cluster does not bind tasks to their cores, the task would see them all).
  task_script=$(printf '#!/bin/bash\nexport QUORVIK_READING_THREADS=${QUORVIK_READING_THREADS:-%q}\nexec %q batch --task "$SLURM_ARRAY_TASK_ID" --plan %q --tasks-per-job %q\n' \
    "$cpus" "$quorvik" "$plan" "$per_job")
  array_id=$(sbatch "${task_options[@]}" --array="$indices${parallel:+%$parallel}" <<<"$task_script") || {
    echo "quorvik-batch.sh: the task array was not submitted" >&2; return 1; }
  array_id=${array_id%%;*}
  echo "array job: $array_id (tasks $indices)"

  # The collect job runs this script, so that it can submit the retry with
  # the same options.
  local again=("$script" --collect-step --quorvik "$quorvik" --tasks-per-job "$per_job" --retries "$retries_left")
  [ -n "$partition" ] && again+=(--partition "$partition")
  [ -n "$mem" ] && again+=(--mem "$mem")
  [ -n "$time_limit" ] && again+=(--time "$time_limit")
  again+=(--cpus-per-task "$cpus")
  [ -n "$parallel" ] && again+=(--parallel "$parallel")
  again+=("$root" "$out")
  collect_script=$(printf '#!/bin/bash\nexec bash'; printf ' %q' "${again[@]}"; printf '\n')
  collect_id=$(sbatch "${common[@]}" --job-name=quorvik-collect --output="$logs/collect-%j.log" \
    --dependency=afterany:"$array_id" --kill-on-invalid-dep=no <<<"$collect_script") || {
    echo "quorvik-batch.sh: the collect job was not submitted (array job $array_id stays)" >&2; return 1; }
  collect_id=${collect_id%%;*}
  echo "collect job: $collect_id"
}

# The collect job: the summary, and the missing tasks once more while retries are left.
if [ "$collect_step" = 1 ]; then
  job=${SLURM_JOB_ID:-none}
  set +e
  "$quorvik" batch --collect --plan "$plan" --tasks-per-job "$per_job" | tee "$logs/collect-$job.out"
  status=${PIPESTATUS[0]}
  set -e
  missing=$(sed -n 's/^missing tasks: \([0-9,]*\)$/\1/p' "$logs/collect-$job.out")
  if [ "$status" != 0 ] && [ -n "$missing" ] && [ "$retries" -gt 0 ]; then
    # A job's own Slurm variables would pass into the jobs it submits.
    for v in "${!SLURM_@}"; do [ "$v" = SLURM_CONF ] || unset "$v"; done
    echo "submitting tasks $missing again"
    if submit "$missing" $((retries - 1)); then
      echo "$collect_id" >"$logs/collect-$job.next"
    fi
  fi
  echo "$status" >"$logs/collect-$job.status"
  exit "$status"
fi

set +e
planned=$("$quorvik" batch --plan "$plan" --out "$out" "${batch_options[@]}" "$root")
status=$?
set -e
[ -z "$planned" ] || printf '%s\n' "$planned"
[ "$status" = 0 ] || exit "$status"
mkdir -p "$logs"
objects=$(sed -n 's/^objects: \([0-9]*\)$/\1/p' <<<"$planned")
[[ $objects =~ ^[1-9][0-9]*$ ]] || { echo "quorvik-batch.sh: the plan names no objects" >&2; exit 1; }
tasks=$(((objects + per_job - 1) / per_job))
submit "0-$((tasks - 1))" "$retries" || exit 1
[ "$wait_for_end" = 1 ] || exit 0

# Waits for the collect job and for the collect jobs its retries submitted.
job_state() {
  scontrol show job --oneliner "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -n 1 | cut -d= -f2
}
while :; do
  while :; do
    state=$(job_state "$collect_id")
    case $state in
      PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED|REQUEUED|REQUEUE_HOLD|REQUEUE_FED|RESIZING|SIGNALING|STAGE_OUT|"") ;;
      *) break ;;
    esac
    # A job no longer known has ended long ago: its status file tells, or
    # after a minute of not knowing it, nothing will.
    if [ -z "$state" ]; then
      [ -f "$logs/collect-$collect_id.status" ] && break
      unknown=$((${unknown:-0} + 1))
      [ "$unknown" -ge 120 ] && break
    else
      unknown=0
    fi
    sleep 0.5
  done
  if [ -f "$logs/collect-$collect_id.next" ]; then
    collect_id=$(cat "$logs/collect-$collect_id.next")
    echo "collect job (retry): $collect_id"
    continue
  fi
  break
done
if [ -f "$logs/collect-$collect_id.status" ]; then
  status=$(cat "$logs/collect-$collect_id.status")
  [ -f "$logs/collect-$collect_id.out" ] && cat "$logs/collect-$collect_id.out"
  exit "$status"
fi
echo "quorvik-batch.sh: collect job $collect_id ended ($state) without a summary; see $logs/collect-$collect_id.log" >&2
exit 1
