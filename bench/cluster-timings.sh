#!/usr/bin/env bash
# The workflow locally and through a SLURM cluster of two nodes on localhost
# (tests/support/slurm-cluster.sh, the profile workflow/profiles/slurm as
# shipped): the example genome (local --cores 2) and the simulated genome of
# bench/simulated-genome.py (local --cores 4). Prints the wall times and how
# many jobs each node started, checks that both runs of each give the same
# bytes (but for the MultiQC report, which holds the time it was made), and
# prints what the cluster jobs of each rule really used (bench/job-usage.py):
# the figures behind the profile's and the rules' memory and runtime asks.
# Needs root, slurm-wlm and munge; takes about 6 minutes.
#
#   bench/cluster-timings.sh [--genome FOLDER]   (default /tmp/tessel-genome, made when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
genome=/tmp/tessel-genome
if [ "${1:-}" = --genome ] && [ -n "${2:-}" ]; then
  genome=$2
fi
[ "$(id -u)" -eq 0 ] || { echo "cluster-timings.sh: needs root (slurmd starts the jobs)" >&2; exit 1; }

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tessel tesselminus tesselregions tesselbin >/dev/null
[ -f "$genome/config.yaml" ] || bench/simulated-genome.py "$genome"

. tests/support/slurm-cluster.sh
scratch=$(mktemp -d)
sampler=
stop_all() {
  [ -z "$sampler" ] || kill "$sampler" 2>/dev/null || true
  cluster_stop
  rm -rf "$scratch"
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP
cluster_start "$scratch/cluster"

# run NAME INPUTS OPTIONS...: snakemake in a fresh folder holding a link to
# each file of the folder INPUTS (the example: its examples/ folder); prints
# the wall seconds.
run() {
  local name=$1 inputs=$2 started item
  shift 2
  mkdir "$scratch/$name"
  for item in "$inputs"/*; do
    case "${item##*/}" in results|*.console) ;; *) ln -s "$item" "$scratch/$name/" ;; esac
  done
  started=$(date +%s%N)
  env -u USER snakemake --snakefile "$source/workflow/Snakefile" --directory "$scratch/$name" "$@" \
    </dev/null >"$scratch/$name.console" 2>&1 ||
    { tail -n 30 "$scratch/$name.console" >&2; echo "cluster-timings.sh: $name failed" >&2; exit 1; }
  python3 -c "print(f'{($(date +%s%N) - $started) / 1e9:.1f}')"
}

# Per rule: jobs, the largest peak memory of one job, the longest job.
usage_table() {
  local console=$1 usage=$2
  python3 - "$console" "$usage" <<'EOF'
import re, sys
console, usage = sys.argv[1:]
rule_of = dict(re.findall(r"SLURM jobid (\d+) \(log: \.snakemake/slurm_logs/rule_(\w+)/", open(console).read()))
rows = {}
for line in open(usage):
    job, pss, rss, seconds, _ = line.split("\t", 4)
    if job in rule_of:
        rows.setdefault(rule_of[job], []).append((float(pss), float(rss), float(seconds)))
print("| rule | jobs | peak PSS MB (largest job) | peak RSS MB (largest job) | seconds (longest job) |")
print("|---|---:|---:|---:|---:|")
for rule, values in sorted(rows.items()):
    pss, rss, seconds = (max(value[i] for value in values) for i in range(3))
    print(f"| {rule} | {len(values)} | {pss:.0f} | {rss:.0f} | {seconds:.1f} |")
EOF
}

# Jobs of node NODE among those the run of CONSOLE submitted.
jobs_on() {
  local console=$1 node=$2
  cluster_job_nodes | awk -v node="$node" '
    NR == FNR { if (match($0, /submitted with SLURM jobid [0-9]+/)) submitted[substr($0, RSTART + 27, RLENGTH - 27)] = 1; next }
    $2 == node && $1 in submitted { count++ }
    END { print count + 0 }' "$console" -
}

# Jobs capped at a node's cores, as on small nodes they must be.
profile=(--profile "$source/workflow/profiles/slurm" --max-threads "$cluster_cpus")
node_names=$(cluster_nodes | paste -sd / -)
echo "| workflow | jobs | on $node_names ($cluster_cpus cores each) | local | through the cluster |"
echo "|---|---:|---:|---:|---:|"
for case in example genome; do
  if [ "$case" = example ]; then
    inputs=$scratch/example local_cores=2 config=()
    mkdir -p "$inputs" && ln -sfn "$source/examples" "$inputs/examples"
  else
    inputs=$genome local_cores=4 config=(--configfile "$genome/config.yaml")
  fi
  local_seconds=$(run "$case-local" "$inputs" --cores "$local_cores" "${config[@]}")
  bench/job-usage.py >"$scratch/$case.usage" &
  sampler=$!
  cluster_seconds=$(run "$case-cluster" "$inputs" "${profile[@]}" "${config[@]}")
  kill "$sampler"
  wait "$sampler" || true
  sampler=
  diff -r --exclude=multiqc_report.html "$scratch/$case-local/results" "$scratch/$case-cluster/results" >/dev/null ||
    { echo "cluster-timings.sh: $case: the outputs differ" >&2; exit 1; }
  jobs=$(grep -c 'submitted with SLURM jobid' "$scratch/$case-cluster.console")
  per_node=$(for node in $(cluster_nodes); do jobs_on "$scratch/$case-cluster.console" "$node"; done | paste -sd / -)
  echo "| $case | $jobs | $per_node | ${local_seconds} s (--cores $local_cores) | ${cluster_seconds} s |"
  usage_table "$scratch/$case-cluster.console" "$scratch/$case.usage" >"$scratch/$case.table"
done
for case in example genome; do
  echo
  echo "Cluster jobs of the $case:"
  echo
  cat "$scratch/$case.table"
done
