# shellcheck shell=bash
# A one-node Slurm cluster on this machine, for tests and benchmarks.
# Sourced, not run:
#
#   source tests/slurm/cluster.sh
#   cluster_start            # munged, slurmctld, slurmd; waits for the node to be idle
#   sbatch --wrap hostname   # the clients find the cluster through SLURM_CONF
#   cluster_stop             # also run by the EXIT trap cluster_start sets
#
# Everything lives in one scratch folder (CLUSTER_DIR): slurm.conf, the munge
# key, socket, seed and pid files, the controller's state, the node's spool
# and every daemon's log. The daemons listen on the loopback address only, on
# ports that were free when the cluster started, and run in the foreground as
# children of the sourcing shell; their process ids are kept in CLUSTER_PIDS
# and cluster_stop ends exactly those. No cgroups are used (proctrack/linuxproc,
# task/none), so the cluster runs in a container too. Needs root: slurmd
# starts the job steps as the submitting user.

CLUSTER_DIR=""
CLUSTER_PIDS=()
CLUSTER_NODE=""

# The daemons' logs, for a failure message.
cluster_logs() {
  local f
  for f in "$CLUSTER_DIR"/log/*.log "$CLUSTER_DIR"/log/*.out; do
    [ -s "$f" ] || continue
    echo "---- ${f##*/} (last 40 lines)" >&2
    tail -n 40 "$f" >&2
  done
}

# Two TCP ports on the loopback address that nothing listens on now.
cluster_free_ports() {
  python3 - <<'EOF'
import socket
socks = []
for _ in range(2):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
EOF
}

# Ends the daemons this shell started (and the jobs still on the cluster),
# then removes the scratch folder. Safe to call twice.
cluster_stop() {
  local pid i alive
  if [ ${#CLUSTER_PIDS[@]} -gt 0 ] && [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ]; then
    # Jobs first, so that no job step outlives its slurmd.
    timeout 10 scancel --quiet --user="$(id -un)" >/dev/null 2>&1 || true
  fi
  # slurmd, then slurmctld, then munged (the reverse of their start).
  for ((i = ${#CLUSTER_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${CLUSTER_PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    alive=1
    for _ in $(seq 1 50); do
      if ! kill -0 "$pid" 2>/dev/null; then alive=0; break; fi
      sleep 0.1
    done
    [ "$alive" = 1 ] && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
  done
  CLUSTER_PIDS=()
  if [ -n "$CLUSTER_DIR" ] && [ -d "$CLUSTER_DIR" ] && [ -z "${CLUSTER_KEEP:-}" ]; then
    rm -rf "$CLUSTER_DIR"
  fi
  CLUSTER_DIR=""
}

# Starts the cluster and sets an EXIT trap that stops it (whatever the
# caller's own trap was: call cluster_stop from it instead when there is one).
# CLUSTER_START_SECONDS bounds the wait for the node (default 60).
cluster_start() {
  local need
  for need in munged mungekey slurmctld slurmd sbatch scontrol sinfo python3; do
    if ! command -v "$need" >/dev/null 2>&1; then
      echo "cluster: $need is missing (scripts/install-deps.sh installs slurm-wlm and munge)" >&2
      return 1
    fi
  done
  if [ "$(id -u)" -ne 0 ]; then
    echo "cluster: slurmd must run as root" >&2
    return 1
  fi
  CLUSTER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorvik-slurm.XXXXXX")
  chmod 0755 "$CLUSTER_DIR"
  trap cluster_stop EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  local d=$CLUSTER_DIR
  mkdir -p "$d/munge" "$d/state" "$d/spool" "$d/log"
  chmod 0700 "$d/munge"
  CLUSTER_NODE=$(hostname -s)
  local ctld_port slurmd_port cpus mem
  read -r ctld_port slurmd_port < <(cluster_free_ports)
  cpus=$(nproc)
  # Nine tenths of the memory, so that slurmd never finds less than it is told.
  mem=$(awk '/^MemTotal:/ { printf "%d", $2 / 1024 * 0.9 }' /proc/meminfo)

  mungekey --create --keyfile="$d/munge/munge.key" --force 2>"$d/log/mungekey.out" || {
    cat "$d/log/mungekey.out" >&2; return 1; }
  chmod 0400 "$d/munge/munge.key"

  cat >"$d/slurm.conf" <<EOF
# A one-node test cluster, written by tests/slurm/cluster.sh.
ClusterName=quorviktest
SlurmctldHost=$CLUSTER_NODE(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$d/munge/munge.socket
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldLogFile=$d/log/slurmctld.log
SlurmdLogFile=$d/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
MailProg=/bin/true
ReturnToService=2
# Fast turns: the scheduler runs every second and on every submission and
# job end; finished jobs stay listed for five minutes.
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1,bf_interval=1,sched_min_interval=0,default_queue_depth=1000
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MinJobAge=300
MaxArraySize=10001
MessageTimeout=10
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
NodeName=$CLUSTER_NODE NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=batch Nodes=$CLUSTER_NODE Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
EOF
  export SLURM_CONF="$d/slurm.conf"

  munged -F --force --socket="$d/munge/munge.socket" --key-file="$d/munge/munge.key" \
    --pid-file="$d/munge/munged.pid" --seed-file="$d/munge/munged.seed" \
    --log-file="$d/log/munged.log" >"$d/log/munged.out" 2>&1 &
  CLUSTER_PIDS+=($!)
  cluster_wait_for "munged's socket" test -S "$d/munge/munge.socket" || return 1

  slurmctld -D -i -f "$SLURM_CONF" >"$d/log/slurmctld.out" 2>&1 &
  CLUSTER_PIDS+=($!)
  cluster_wait_for "slurmctld to answer" scontrol ping || return 1

  slurmd -D -f "$SLURM_CONF" -N "$CLUSTER_NODE" >"$d/log/slurmd.out" 2>&1 &
  CLUSTER_PIDS+=($!)
  cluster_wait_for "node $CLUSTER_NODE to be idle" cluster_node_idle || return 1
}

cluster_node_idle() {
  [ "$(sinfo --noheader --nodes="$CLUSTER_NODE" --format=%t 2>/dev/null)" = idle ]
}

# cluster_wait_for WHAT COMMAND...: polls COMMAND until it succeeds, a daemon
# ends, or CLUSTER_START_SECONDS pass; a failure shows the daemons' logs.
cluster_wait_for() {
  local what=$1 pid
  shift
  local deadline=$((SECONDS + ${CLUSTER_START_SECONDS:-60}))
  while ! "$@" >/dev/null 2>&1; do
    for pid in "${CLUSTER_PIDS[@]}"; do
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "cluster: a daemon ended while waiting for $what" >&2
        cluster_logs
        return 1
      fi
    done
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "cluster: no $what after ${CLUSTER_START_SECONDS:-60} s" >&2
      cluster_logs
      return 1
    fi
    sleep 0.2
  done
}
