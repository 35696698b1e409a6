# A one-node SLURM cluster on localhost for tests and benchmarks, sourced by
# bash scripts: munged, slurmctld and slurmd, each started here in the
# foreground of its own background process, with every file (munge key and
# socket, slurm.conf, state, spool, logs) in one folder. No accounting
# database, as at most small sites; the node's cores and memory are those
# `slurmd -C` finds; the default partition has a name no profile knows.
#
#   cluster_unfit          prints why this machine cannot run the cluster, if so
#   cluster_start FOLDER   start the daemons, export SLURM_CONF, wait for the node
#   cluster_stop           stop every daemon cluster_start started, by its pid
#
# The caller sets `trap cluster_stop EXIT` before cluster_start, so that the
# daemons stop however the script ends.

cluster_pids=()
cluster_folder=
# slurmctld, and srun in the jobs, listen on the address the host name
# resolves to; where that is not a loopback address they run in a UTS
# namespace of their own whose host name is localhost.
cluster_launcher=()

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
  for log in "$cluster_folder"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $log (last lines)" >&2
    tail -n 15 "$log" >&2
  done
}

# Two free TCP ports on the loopback interface, one a line.
cluster_free_ports() {
  python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print("\n".join(str(s.getsockname()[1]) for s in sockets))'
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

cluster_node_idle() {
  [ "$(sinfo --noheader --Node --format=%t 2>/dev/null)" = idle ]
}

cluster_start() {
  cluster_folder=$1
  cluster_host_on_loopback ||
    cluster_launcher=(unshare --uts sh -c 'hostname localhost && exec "$@"' sh)
  local munge=$cluster_folder/munge
  mkdir -p "$munge" "$cluster_folder/state" "$cluster_folder/spool"
  chmod 700 "$munge"
  mungekey --create --keyfile="$munge/munge.key"
  cluster_daemon munged munged --foreground --force \
    --key-file="$munge/munge.key" --socket="$munge/socket" \
    --pid-file="$munge/munged.pid" --seed-file="$munge/munged.seed" \
    --log-file="$munge/munged.file-log"
  cluster_wait 10 "munged did not start" munge --socket="$munge/socket" --no-input || return 1

  local ports node
  mapfile -t ports < <(cluster_free_ports)
  # The first line of `slurmd -C` describes this machine as slurm.conf does;
  # the node gets a fixed name and the loopback address instead of the host's.
  node=$(slurmd -C | head -n 1 | sed 's/^NodeName=[^ ]*//')
  cat >"$cluster_folder/slurm.conf" <<EOF
ClusterName=tesseltest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge/socket
StateSaveLocation=$cluster_folder/state
SlurmdSpoolDir=$cluster_folder/spool
SlurmctldPidFile=$cluster_folder/slurmctld.pid
SlurmdPidFile=$cluster_folder/slurmd.pid
SlurmctldLogFile=$cluster_folder/slurmctld.file-log
SlurmdLogFile=$cluster_folder/slurmd.file-log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
NodeName=testnode NodeAddr=127.0.0.1 NodeHostname=localhost $node State=UNKNOWN
PartitionName=stagequeue Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$cluster_folder/slurm.conf
  cluster_daemon slurmctld "${cluster_launcher[@]}" slurmctld -D -i
  cluster_wait 20 "slurmctld did not answer" scontrol ping || return 1
  cluster_daemon slurmd "${cluster_launcher[@]}" slurmd -D -N testnode
  cluster_wait 60 "the node did not become idle" cluster_node_idle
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
  # no job step outlives the node; then the daemons end, slurmd first.
  if [ ${#cluster_pids[@]} -eq 3 ] && cluster_alive; then
    scancel --full --user="$(id -un)" 2>/dev/null || true
    cluster_wait 15 "jobs were still running at the end" cluster_no_jobs || true
  fi
  local i
  for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
    cluster_end "${cluster_pids[i]}"
  done
  cluster_pids=()
}
