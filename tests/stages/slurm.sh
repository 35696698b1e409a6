#!/usr/bin/env bash
# Cluster stage: the workflow through workflow/profiles/slurm, as shipped, on a
# SLURM cluster of two nodes that this script starts on localhost and stops
# again (tests/support/slurm-cluster.sh: one slurmctld, two slurmd, one shared
# folder), with USER unset and no standard input, as in CI.
# - The example genome through the cluster gives the same bytes in every
#   output as a local run with --cores 2 (the MultiQC report, which holds the
#   time it was made, only made).
# - Every job the profile submitted was started by one of the two nodes, and
#   each node started some (their slurmd logs tell which job each launched).
# - A sample with one failing chromosome: the other chromosomes' outputs are
#   kept, and the program's message reaches the console.
# Skips (status 0, a "skipped:" line with the reason) only where the machine
# cannot run the daemons (cluster_unfit: not root, no loopback network, no way
# to keep them on localhost; or slurm or munge missing and not installable).
# KEEP=1 keeps the scratch folder (printed) for a look at the runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD
skip() {
  echo "skipped: $*"
  exit 0
}
fail() {
  echo "slurm stage: $*" >&2
  exit 1
}

# shellcheck source=../support/slurm-cluster.sh
. tests/support/slurm-cluster.sh
if reason=$(cluster_unfit); then
  skip "$reason"
fi
install=ok
if ! command -v slurmctld >/dev/null || ! command -v munged >/dev/null; then
  scripts/install-packages.sh || install=failed
fi
for tool in munged mungekey slurmctld slurmd sbatch snakemake faketime; do
  command -v "$tool" >/dev/null && continue
  # Without the daemons (a machine that cannot reach the archive) there is no
  # cluster to run; a package that installed yet lacks its tool is a fault.
  case "$install:$tool" in
    failed:munged | failed:mungekey | failed:slurm* | failed:sbatch) skip "$tool is not installed, and scripts/install-packages.sh failed" ;;
  esac
  fail "$tool is not installed (scripts/packages.txt)"
done

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tessel tesselminus tesselregions tesselbin >/dev/null

scratch=$(mktemp -d)
[ -z "${KEEP:-}" ] || echo "scratch folder: $scratch"
running=
stop_all() {
  if [ -n "$running" ]; then
    kill "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  cluster_stop
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP
cluster_start "$scratch/cluster"

# A folder to run snakemake in, with the example genome where the example
# configuration looks for it.
run_folder() {
  mkdir -p "$scratch/$1"
  ln -s "$source/examples" "$scratch/$1/examples"
  echo "$scratch/$1"
}

# snakemake in FOLDER with the remaining options; the console goes to
# FOLDER/console, the seconds it took to FOLDER/seconds.
workflow() {
  local folder=$1 started status=0
  shift
  started=$(date +%s%N)
  # A guard against a run that hangs (a job never noticed finished, or one that
  # can never start; a run takes 1-2 minutes on 2 cores), and in the
  # background, so that a signal to this script ends the run at once.
  env -u USER timeout --kill-after=10 290 \
    snakemake --snakefile "$source/workflow/Snakefile" --directory "$folder" "$@" \
    </dev/null >"$folder/console" 2>&1 &
  running=$!
  wait "$running" || status=$?
  running=
  [ "$status" -ne 124 ] || echo "(stopped after 290 s)" >>"$folder/console"
  local tenths=$((($(date +%s%N) - started) / 100000000))
  echo "$((tenths / 10)).$((tenths % 10))" >"$folder/seconds"
  return "$status"
}

show() {
  echo "--- $1 (last lines)" >&2
  tail -n 40 "$1" >&2
}

local_run=$(run_folder local)
workflow "$local_run" --cores 2 || { show "$local_run/console"; fail "the local run failed"; }

# No job may ask for more cores than a node has, or it waits for ever: the
# nodes have fewer cores than some rules' threads, so these are capped, as
# README tells such a site to do.
profile=(--profile "$source/workflow/profiles/slurm" --max-threads "$cluster_cpus")
cluster_run=$(run_folder cluster)
workflow "$cluster_run" "${profile[@]}" ||
  { show "$cluster_run/console"; cluster_log_tail; fail "the run through the cluster failed"; }
# The node that started each job the run submitted, from the nodes' own logs.
sed -n 's/.*submitted with SLURM jobid \([0-9]*\) .*/\1/p' "$cluster_run/console" |
  LC_ALL=C sort >"$scratch/submitted"
[ -s "$scratch/submitted" ] || fail "the run through the profile submitted no job"
cluster_job_nodes | LC_ALL=C sort >"$scratch/started"
unstarted=$(LC_ALL=C join -v 1 "$scratch/submitted" "$scratch/started" | tr '\n' ' ')
[ -z "$unstarted" ] || { cluster_log_tail; fail "no node started the submitted jobs $unstarted"; }
twice=$(cut -d ' ' -f 1 "$scratch/started" | uniq -d | tr '\n' ' ')
[ -z "$twice" ] || fail "the jobs $twice were started on more than one node"
LC_ALL=C join "$scratch/submitted" "$scratch/started" >"$scratch/job-nodes"
per_node=
for node in $(cluster_nodes); do
  count=$(grep -c " $node\$" "$scratch/job-nodes" || true)
  [ "$count" -gt 0 ] || fail "node $node started none of the $(wc -l <"$scratch/submitted") jobs"
  per_node+="${per_node:+, }$node $count"
done
# Every output the same, but for the MultiQC report, which holds the time it
# was made; that it is there is enough.
diff -r --exclude=multiqc_report.html "$local_run/results" "$cluster_run/results" >&2 ||
  fail "outputs through the cluster differ from the local run's"
if [ -e "$local_run/results/multiqc_report.html" ]; then
  [ -s "$cluster_run/results/multiqc_report.html" ] || fail "the cluster run made no MultiQC report"
fi
echo "example: local --cores 2 $(cat "$local_run/seconds") s, through the cluster $(cat "$cluster_run/seconds") s;" \
  "$(find "$cluster_run/results" -type f ! -name multiqc_report.html | wc -l) output files the same;" \
  "jobs on each node: $per_node"

# The example's sampleB, run by a tessel that is given a record past the end of
# chr2 (a wrapper adds it to a copy of chr2's observation file): the program
# refuses chr2; chr1 and chr10 are the example's.
failing_run=$(run_folder failing)
past_end=$scratch/chr2-past-end.txt
cat >"$scratch/tessel-failing-on-chr2" <<EOF
#!/bin/sh
for argument do
  shift
  case "\$argument" in
    */chr2.txt) { cat "\$argument"; printf '3500\t5\n'; } >"$past_end"; argument="$past_end" ;;
  esac
  set -- "\$@" "\$argument"
done
exec "$source/build/tessel" "\$@"
EOF
chmod +x "$scratch/tessel-failing-on-chr2"
{
  echo "sizes: examples/genome/genome.sizes"
  echo "bin_size: 200"
  grep '^frozen_time:' workflow/config.yaml
  echo "programs: {tessel: $scratch/tessel-failing-on-chr2}"
  echo "samples: {sampleB: {bedgraph: examples/genome/sampleB.bedgraph, parameters: examples/genome/tessel.params}}"
} >"$failing_run/failing.yaml"
if workflow "$failing_run" "${profile[@]}" --configfile "$failing_run/failing.yaml"; then
  fail "the run with a failing chromosome succeeded"
fi
runs=$failing_run/results/sampleB/runs
[ ! -e "$runs/chr2.result" ] || fail "the failed chromosome's result file was kept"
for chrom in chr1 chr10; do
  for kind in result regions.bed regions.broadPeak foreground.bedgraph; do
    cmp "$local_run/results/sampleB/runs/$chrom.$kind" "$runs/$chrom.$kind" ||
      { show "$failing_run/console"; fail "$chrom.$kind is not kept as the example's"; }
  done
done
# The program's console output on chr2, run by hand, is on the run's console.
frozen=$(sed -n 's/^frozen_time: *"\(.*\)"/\1/p' workflow/config.yaml)
message=$(TZ=UTC faketime -f "$frozen" build/tessel "$past_end" \
  examples/genome/tessel.params "$scratch/chr2.result" 200 3500 2>&1) && fail "tessel accepted chr2"
while IFS= read -r line; do
  grep -qxF -- "$line" "$failing_run/console" ||
    { show "$failing_run/console"; fail "the console lacks the program's line: $line"; }
done <<<"$message"
echo "failing chromosome: chr1 and chr10 kept, the message of chr2 on the console ($(cat "$failing_run/seconds") s)"
