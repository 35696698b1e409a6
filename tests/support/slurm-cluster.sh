# shellcheck shell=bash
# A SLURM cluster of two nodes on localhost for tests and benchmarks, sourced
# by bash scripts: munged, one slurmctld and two slurmd (nodes n1 and n2, each
# with its own port, spool folder, pid file and log), each started here in the
# foreground of its own background process, with every file (munge key and
# socket, slurm.conf, state, spools, logs) in one folder; the nodes share this
# machine's file system. No accounting database, as at most small sites; the
# default partition has a name no profile knows.
#
# Each node has at most 2 cores (half of those this process may use, at least
# 1) and half of the machine's memory: small enough that the scheduler must
# use both nodes as soon as a few jobs wait, and on a machine of 2 cores no
# more jobs at once than cores.
#
#   cluster_unfit             prints why this machine cannot run the cluster, if so
#   cluster_start FOLDER      start the daemons, export SLURM_CONF, wait for both nodes
#   cluster_stop              stop every daemon cluster_start started, by its pid
#   cluster_nodes             the node names, one a line
#   cluster_job_nodes         "JOBID NODE" for every batch job a node started
#   $cluster_cpus             the cores of each node, once cluster_start ran
#
# The caller sets `trap cluster_stop EXIT` before cluster_start, so that the
# daemons stop however the script ends.

cluster_pids=()
cluster_ctld_pid=
cluster_folder=
cluster_cpus=
# slurmctld, and srun in the jobs, listen on the address the host name
# resolves to; where that is not a loopback address they run in a UTS
# namespace of their own whose host name is localhost.
cluster_launcher=()

cluster_nodes() {
  printf '%s\n' n1 n2
}

cluster_host_on_loopback() {
  local addresses
  addresses=$(getent ahostsv4 "$(hostname)" | awk '{print $1}' | sort -u)
  [ -n "$addresses" ] && ! grep -qv '^127\.' <<<"$addresses"
}

cluster_unfit() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: slurmd runs as root to start the jobs"
  elif ! python3 -c 'import socket; socket.socket().bind(("127.0.0.1", 0))' 2>/dev/null; then
    echo "no loopback network for the daemons"
  elif ! cluster_host_on_loopback && ! unshare --uts true 2>/dev/null; then
    echo "the host name $(hostname) does not resolve to a loopback address, and no UTS namespace" \
      "can be made to give the daemons one: they would listen beyond localhost"
  else
    return 1
  fi
}

cluster_log_tail() {
  local log
  for log in "$cluster_folder"/*.log "$cluster_folder"/*.file-log; do
    [ -s "$log" ] || continue
    echo "--- $log (last lines)" >&2
    tail -n 15 "$log" >&2
  done
}

# COUNT free TCP ports on the loopback interface, one a line.
cluster_free_ports() {
  python3 - "$1" <<'EOF'
import socket, sys
sockets = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print("\n".join(str(s.getsockname()[1]) for s in sockets))
EOF
}

# Starts one daemon in the foreground of a background process; its console
# output goes to NAME.log.
cluster_daemon() {
  local name=$1
  shift
  "$@" >"$cluster_folder/$name.log" 2>&1 &
  cluster_pids+=("$!")
}

cluster_alive() {
  local pid
  for pid in "${cluster_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || return 1
  done
}

# Waits up to SECONDS for COMMAND to succeed while every daemon is alive.
cluster_wait() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if ! cluster_alive || [ "$SECONDS" -ge "$end" ]; then
      echo "test cluster: $what (logs in $cluster_folder)" >&2
      cluster_log_tail
      return 1
    fi
    sleep 0.2
  done
}

cluster_nodes_idle() {
  [ "$(sinfo --noheader --Node --format='%N %t' 2>/dev/null | sort)" = "$(cluster_nodes | sed 's/$/ idle/')" ]
}

cluster_start() {
  cluster_folder=$1
  cluster_host_on_loopback ||
    cluster_launcher=(unshare --uts sh -c 'hostname localhost && exec "$@"' sh)
  local munge=$cluster_folder/munge
  mkdir -p "$munge" "$cluster_folder/state"
  chmod 700 "$munge"
  mungekey --create --keyfile="$munge/munge.key"
  cluster_daemon munged munged --foreground --force \
    --key-file="$munge/munge.key" --socket="$munge/socket" \
    --pid-file="$munge/munged.pid" --seed-file="$munge/munged.seed" \
    --log-file="$munge/munged.file-log"
  cluster_wait 10 "munged did not start" munge --socket="$munge/socket" --no-input || return 1

  local ports memory node nodes=() i=0
  mapfile -t nodes < <(cluster_nodes)
  mapfile -t ports < <(cluster_free_ports $((1 + ${#nodes[@]})))
  cluster_cpus=$(($(nproc) / 2))
  [ "$cluster_cpus" -le 2 ] || cluster_cpus=2
  [ "$cluster_cpus" -ge 1 ] || cluster_cpus=1
  memory=$(($(slurmd -C | sed -n '1s/.*RealMemory=\([0-9]*\).*/\1/p') / ${#nodes[@]}))
  {
    cat <<EOF
ClusterName=tesseltest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=${ports[0]}
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge/socket
StateSaveLocation=$cluster_folder/state
SlurmdSpoolDir=$cluster_folder/spool-%n
SlurmctldPidFile=$cluster_folder/slurmctld.pid
SlurmdPidFile=$cluster_folder/slurmd-%n.pid
SlurmctldLogFile=$cluster_folder/slurmctld.file-log
SlurmdLogFile=$cluster_folder/slurmd-%n.file-log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
# A job that waits is started as soon as cores are free, not at the next of
# the scheduler's rounds 3 s apart (its default for batch jobs): the workflow
# makes many jobs of a few seconds, and on two small nodes they wait.
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
EOF
    for node in "${nodes[@]}"; do
      i=$((i + 1))
      echo "NodeName=$node NodeAddr=127.0.0.1 NodeHostname=localhost Port=${ports[i]}" \
        "CPUs=$cluster_cpus Boards=1 SocketsPerBoard=1 CoresPerSocket=$cluster_cpus ThreadsPerCore=1" \
        "RealMemory=$memory State=UNKNOWN"
    done
    echo "PartitionName=stagequeue Nodes=ALL Default=YES MaxTime=INFINITE State=UP"
  } >"$cluster_folder/slurm.conf"
  export SLURM_CONF=$cluster_folder/slurm.conf
  cluster_daemon slurmctld "${cluster_launcher[@]}" slurmctld -D -i
  cluster_ctld_pid=$!
  cluster_wait 20 "slurmctld did not answer" scontrol ping || return 1
  for node in "${nodes[@]}"; do
    cluster_daemon "slurmd-$node" "${cluster_launcher[@]}" slurmd -D -N "$node"
  done
  cluster_wait 60 "the nodes did not become idle" cluster_nodes_idle
}

cluster_job_nodes() {
  local node
  for node in $(cluster_nodes); do
    sed -n "s/.*Launching batch job \([0-9]*\) .*/\1 $node/p" "$cluster_folder/slurmd-$node.file-log"
  done
}

cluster_no_jobs() {
  [ -z "$(squeue --noheader --format=%i 2>/dev/null)" ]
}

# Ends one daemon: TERM, up to 10 s to shut down, then KILL.
cluster_end() {
  local pid=$1 tries=50
  kill "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null && [ $((tries--)) -gt 0 ]; do sleep 0.2; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cluster_stop() {
  # Jobs a failed run left are cancelled while the daemons still run, so that
  # no job step outlives its node; then the daemons end, the nodes first.
  if [ -n "$cluster_ctld_pid" ] && cluster_alive; then
    scancel --full --user="$(id -un)" 2>/dev/null || true
    cluster_wait 15 "jobs were still running at the end" cluster_no_jobs || true
  fi
  local i
  for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
    cluster_end "${cluster_pids[i]}"
  done
  cluster_pids=()
  cluster_ctld_pid=
}
