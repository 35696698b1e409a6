#!/usr/bin/env bash
# The whole job against its floor: the workflow from a treatment and a control
# BAM of a human-sized genome (bench/truth/simulate.py --sizes bench/human.sizes,
# 3.1 Gb) against the time it takes to read the two BAMs, `samtools view -c
# -@N` of both side by side, each given the N threads the job has, on the same
# N cores (taskset). The job is README's sample (the domain model, `parameters:
# fit`, posterior, `fragment_length: auto`, `min_mapq: 10`) at each bin size,
# every output made (merged tracks with tabix, the bigWigs, the MultiQC report).
#
# Each row: the median of --repeat rounds, a round being one floor and one job
# right after it (so that a change of the machine's load reaches both); the
# load average before each round; each step's job seconds from `snakemake
# --stats` (the median over the rounds of their sum over the step's jobs); the
# peak memory of the largest job and of the whole run (bench/job-usage.py
# --under: PSS summed over a job's processes, sampled every 20 ms, largest over
# the rounds). The BAMs are read before each round so that it finds them in the
# page cache. Simulated genomes stay in the scratch folder
# and are reused; the table goes to stdout and to SCRATCH/whole-job-floor.md.
#
#   bench/whole-job-floor.sh [--reads 25000000,100000000] [--bins 1000,200]
#       [--cores 4,2] [--cpus 0,1,2,3] [--repeat 3] [--scratch DIR]
#       [--build DIR] [--workflow DIR] [--label TEXT] [--keep]
#
# --cpus are the cores the rows run on (an N-core row takes the first N);
# --build and --workflow take the programs and the Snakefile's folder of another
# tree (a build of main, say) for a before-and-after table; --keep keeps each
# row's last run folder. Needs samtools, snakemake, taskset, python3 (numpy for
# the simulation), multiqc and tabix for the report and the indexed tracks.
#
# Time: about 6 minutes to simulate the 25 M genome and 25 for the 100 M one
# (2 threads); the default table about 6 minutes more.
set -euo pipefail
export LC_ALL=C
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
WORKFLOW=$ROOT/workflow
SCRATCH=/tmp/tessel-floor
READS=25000000,100000000
BINS=1000,200
CORES=4,2
CPUS=0,1,2,3
REPEAT=3
LABEL=""
KEEP=0
while [ $# -gt 0 ]; do
  case $1 in
    --reads) READS=${2:?--reads needs a list}; shift 2 ;;
    --bins) BINS=${2:?--bins needs a list}; shift 2 ;;
    --cores) CORES=${2:?--cores needs a list}; shift 2 ;;
    --cpus) CPUS=${2:?--cpus needs a list}; shift 2 ;;
    --repeat) REPEAT=${2:?--repeat needs a number}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --workflow) WORKFLOW=${2:?--workflow needs a folder}; shift 2 ;;
    --label) LABEL=${2:?--label needs a text}; shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "whole-job-floor.sh: unknown option $1" >&2; exit 1 ;;
  esac
done
for tool in samtools snakemake taskset /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "whole-job-floor.sh: $tool is not installed" >&2; exit 1; }
done
[ -f "$WORKFLOW/Snakefile" ] || { echo "whole-job-floor.sh: $WORKFLOW/Snakefile: no such file" >&2; exit 1; }
if [ "$BUILD" = "$ROOT/build" ]; then
  [ -f "$BUILD/build.ninja" ] || cmake --preset release -S "$ROOT" >/dev/null
  cmake --build "$BUILD" >/dev/null
fi
IFS=, read -r -a cpu_list <<< "$CPUS"
IFS=, read -r -a core_counts <<< "$CORES"
for cores in "${core_counts[@]}"; do
  [ "$cores" -le "${#cpu_list[@]}" ] || { echo "whole-job-floor.sh: $cores cores but --cpus lists ${#cpu_list[@]}" >&2; exit 1; }
done
mkdir -p "$SCRATCH"
SCRATCH=$(cd "$SCRATCH" && pwd)
REPORT=$SCRATCH/whole-job-floor.md
programs=""
for program in tessel tesselminus tesselregions tesselbin tesselfit tesseldomain; do
  programs="$programs${programs:+, }$program: $BUILD/$program"
done

# genome READS: the folder of the simulated BAMs at this read count, made when missing.
genome() {
  local folder=$SCRATCH/human-$1
  if [ ! -s "$folder/simulation.json" ]; then
    echo "whole-job-floor.sh: simulating the human genome at $1 reads into $folder" >&2
    /usr/bin/python3 "$ROOT/bench/truth/simulate.py" "$folder" --sizes "$ROOT/bench/human.sizes" --reads "$1" \
        --control --threads "${#cpu_list[@]}" >&2
  fi
  echo "$folder"
}

# seconds COMMAND...: the wall seconds of the command, its output dropped.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

# floor GENOME CORES CPUSET: both BAMs read side by side, each with CORES threads.
floor() {
  taskset -c "$3" bash -c 'samtools view -c -@"$1" "$2" > /dev/null & samtools view -c -@"$1" "$3" > /dev/null & wait' \
      floor "$2" "$1/treatment.bam" "$1/control.bam"
}

# job GENOME BINS CORES CPUSET RUN: one workflow run in a fresh folder; writes RUN/wall.
job() {
  local genome=$1 bins=$2 cores=$3 cpuset=$4 run=$5
  rm -rf "$run"; mkdir -p "$run"
  cat > "$run/config.yaml" <<CONFIG
bin_size: $bins
fragment_length: auto
min_mapq: 10
output: results
programs: {$programs}
samples:
  chip:
    treatment: $genome/treatment.bam
    control: $genome/control.bam
    parameters: fit
CONFIG
  local start end status=0
  start=$(date +%s.%N)
  taskset -c "$cpuset" snakemake -s "$WORKFLOW/Snakefile" --directory "$run" --configfile "$run/config.yaml" \
      --cores "$cores" --stats "$run/stats.json" > "$run/snakemake.log" 2>&1 &
  local snakemake=$!
  /usr/bin/python3 "$ROOT/bench/job-usage.py" --under "$snakemake" > "$run/usage.tsv" &
  local sampler=$!
  wait "$snakemake" || status=$?
  end=$(date +%s.%N)
  kill "$sampler"; wait "$sampler" || true
  if [ "$status" != 0 ]; then
    echo "whole-job-floor.sh: the workflow failed in $run (status $status); the end of its log:" >&2
    tail -n 20 "$run/snakemake.log" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' > "$run/wall"
}

{
  echo "whole-job-floor.sh${LABEL:+ ($LABEL)}: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start, $(date -u '+%Y-%m-%d %H:%M UTC'); programs $BUILD, workflow $WORKFLOW"
  echo
  echo "| reads | bin | cores | floor s | job s | job / floor | load | binning | read tracks | fit | runs (jobs summed) | regions (jobs summed) | merge | bigWig | report | MultiQC | largest job MB | whole run MB |"
  echo "|---|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
} | tee "$REPORT"
IFS=, read -r -a read_counts <<< "$READS"
IFS=, read -r -a bin_sizes <<< "$BINS"
for reads in "${read_counts[@]}"; do
  folder=$(genome "$reads")
  for bins in "${bin_sizes[@]}"; do
    for cores in "${core_counts[@]}"; do
      cpuset=$(IFS=,; echo "${cpu_list[*]:0:$cores}")
      row=$SCRATCH/rounds-$reads-$bins-$cores
      rm -rf "$row"; mkdir -p "$row"
      for round in $(seq "$REPEAT"); do
        # Into the page cache again: the machine's other work may have pushed them out.
        cat "$folder"/*.bam "$folder"/*.bai > /dev/null
        cut -d' ' -f1 /proc/loadavg > "$row/load-$round"
        seconds floor "$folder" "$cores" "$cpuset" > "$row/floor-$round"
        job "$folder" "$bins" "$cores" "$cpuset" "$row/run"
        mv "$row/run/wall" "$row/wall-$round"
        mv "$row/run/stats.json" "$row/stats-$round.json"
        mv "$row/run/usage.tsv" "$row/usage-$round.tsv"
        if [ "$KEEP" = 0 ] || [ "$round" != "$REPEAT" ]; then rm -rf "$row/run"; fi
      done
      /usr/bin/python3 - "$row" "$REPEAT" "$reads" "$bins" "$cores" <<'PYTHON' | tee -a "$REPORT"
import collections, json, statistics, sys
row, repeat, reads, bins, cores = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
def number(path):
    return float(open(path).read())
rounds = range(1, repeat + 1)
floors = [number(f"{row}/floor-{r}") for r in rounds]
walls = [number(f"{row}/wall-{r}") for r in rounds]
loads = [open(f"{row}/load-{r}").read().strip() for r in rounds]
# A job's output files share its duration and times; a job goes to its step
# by the paths of its outputs (a run job that converts its own tracks is a run).
def step_of(paths):
    names = [path.split("/")[-1] for path in paths]
    def any_of(*suffixes):
        return any(name.endswith(suffixes) for name in names)
    if "chrom.sizes" in names: return "chromosomes"
    if "observations" in names: return "binning"
    if "fitted.params" in names: return "fit"
    if any_of(".result", ".regions.tsv"): return "runs"
    if any(path.split("/")[-2:-1] == ["runs"] for path in paths): return "regions"
    if any_of("_mqc.tsv"): return "report"
    if any_of("multiqc_report.html"): return "multiqc"
    if any_of(".foreground.bw"): return "bigwig"
    if any_of(".signal.bw", ".enrichment.bw"): return "tracks"
    return "merge"
order = ["binning", "tracks", "fit", "runs", "regions", "merge", "bigwig", "report", "multiqc"]
steps = collections.defaultdict(list)
for r in rounds:
    jobs = collections.defaultdict(list)
    for path, info in json.load(open(f"{row}/stats-{r}.json"))["files"].items():
        jobs[(info["duration"], info["start-time"], info["stop-time"])].append(path)
    summed = collections.defaultdict(float)
    for (duration, _, _), paths in jobs.items():
        summed[step_of(paths)] += duration
    for step in order:
        steps[step].append(summed[step])
largest, whole = 0.0, 0.0
for r in rounds:
    for line in open(f"{row}/usage-{r}.tsv"):
        fields = line.rstrip("\n").split("\t")
        if fields[0] == "all":
            whole = max(whole, float(fields[1]))
        else:
            largest = max(largest, float(fields[1]))
floor, wall = statistics.median(floors), statistics.median(walls)
shown = f"{reads // 1000000} M + {reads // 1000000} M"
print(f"| {shown} | {bins} | {cores} | {floor:.2f} | {wall:.2f} | {wall / floor:.2f}x | {' '.join(loads)} | "
      + " | ".join(f"{statistics.median(steps[step]):.2f}" for step in order)
      + f" | {largest:.0f} | {whole:.0f} |")
PYTHON
    done
  done
done
