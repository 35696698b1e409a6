#!/usr/bin/env bash
# The whole job at genome scale: simulated genomes (bench/truth/simulate.py)
# of a treatment and a control BAM, run through the workflow from the BAMs
# (workflow/Snakefile, parameters: fit, its default model) and, for the human
# genome, through `macs2 callpeak --broad -c` on the same BAMs.
#
#   human      the 24 chromosomes of bench/human.sizes (3.1 Gb, 15.4 M bins of
#              200 bp), at each read count of --reads, the workflow at each
#              --cores and macs2 once (it has one thread)
#   scaffolds  1 Gb in 300,000 scaffolds (300 bp to about 850 kb, 99 % of them
#              under 3 kb), 20 M reads, the workflow at each --cores
#
# For each run: wall seconds, the peak memory of the largest job and of the
# whole run at once (bench/job-usage.py --under: PSS summed over a job's
# processes, sampled every 20 ms; a site's memory limit counts the same), the
# number of jobs, and each step's time (snakemake --stats: the seconds its jobs
# took, summed, and the span from its first start to its last end). macs2 is
# timed by /usr/bin/time -v (Debian package time), peak RSS. The simulated BAMs
# are kept in the scratch folder and reused; the tables go to stdout and to
# SCRATCH/genome-scale.md. Needs root for /proc of all processes only where
# the jobs run as another user; samtools, snakemake, macs2, numpy.
#
#   bench/genome-scale.sh human [--reads 25000000,50000000,100000000] [--cores 4,15]
#   bench/genome-scale.sh scaffolds [--reads 20000000] [--cores 4]
#       [--scratch DIR] [--build DIR] [--no-macs2] [--no-workflow]
#
# Time: about 25 minutes for the simulations of the human rows and as much
# again for the runs (macs2 at 100 M reads and control alone: about 25 minutes).
set -euo pipefail
export LC_ALL=C
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
SCRATCH=/tmp/tessel-genome-scale
MACS2=1
WORKFLOW=1
CASE=${1:-}
case $CASE in
  human) READS=25000000,50000000,100000000; CORES=4,15 ;;
  scaffolds) READS=20000000; CORES=4 ;;
  *) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 1 ;;
esac
shift
while [ $# -gt 0 ]; do
  case $1 in
    --reads) READS=${2:?--reads needs a list}; shift 2 ;;
    --cores) CORES=${2:?--cores needs a list}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --no-macs2) MACS2=0; shift ;;
    --no-workflow) WORKFLOW=0; shift ;;
    *) echo "genome-scale.sh: unknown option $1" >&2; exit 1 ;;
  esac
done
[ "$CASE" = human ] || MACS2=0
for tool in samtools snakemake /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "genome-scale.sh: $tool is not installed" >&2; exit 1; }
done
[ "$MACS2" = 0 ] || command -v macs2 >/dev/null || { echo "genome-scale.sh: macs2 is not installed (or give --no-macs2)" >&2; exit 1; }
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" >/dev/null
mkdir -p "$SCRATCH"
SCRATCH=$(cd "$SCRATCH" && pwd)
REPORT=$SCRATCH/genome-scale.md
programs=""
for program in tessel tesselminus tesselregions tesselbin tesselfit tesseldomain; do
  [ -x "$BUILD/$program" ] && programs="$programs${programs:+, }$program: $BUILD/$program"
done

# genome READS: the folder of the simulated BAMs at this read count, made when missing.
genome() {
  local folder=$SCRATCH/$CASE-$1
  if [ ! -s "$folder/simulation.json" ]; then
    local shape=(--sizes "$ROOT/bench/human.sizes")
    [ "$CASE" = scaffolds ] && shape=(--genome-mb 1000 --scaffolds 300000)
    echo "genome-scale.sh: simulating $CASE at $1 reads into $folder" >&2
    /usr/bin/python3 "$ROOT/bench/truth/simulate.py" "$folder" "${shape[@]}" --reads "$1" --control --threads 8 >&2
  fi
  echo "$folder"
}

# workflow FOLDER CORES: one run from the BAMs in a fresh folder; prints its table row.
workflow() {
  local genome=$1 cores=$2 run=$SCRATCH/run-$CASE-$(basename "$1")-$2
  rm -rf "$run"; mkdir -p "$run"
  cat > "$run/config.yaml" <<CONFIG
bin_size: 200
fragment_length: auto
output: results
programs: {$programs}
samples:
  sample:
    treatment: $genome/treatment.bam
    control: $genome/control.bam
    parameters: fit
CONFIG
  local start end
  start=$(date +%s.%N)
  snakemake -s "$ROOT/workflow/Snakefile" --directory "$run" --configfile "$run/config.yaml" \
      --cores "$cores" --stats "$run/stats.json" > "$run/snakemake.log" 2>&1 &
  local snakemake=$!
  /usr/bin/python3 "$ROOT/bench/job-usage.py" --under "$snakemake" > "$run/usage.tsv" &
  local sampler=$!
  local status=0
  wait "$snakemake" || status=$?
  end=$(date +%s.%N)
  kill "$sampler"; wait "$sampler" || true
  if [ "$status" != 0 ]; then
    echo "genome-scale.sh: the workflow failed in $run (status $status); the end of its log:" >&2
    tail -n 20 "$run/snakemake.log" >&2
    exit 1
  fi
  /usr/bin/python3 - "$run" "$start" "$end" "$cores" "$(basename "$genome")" <<'PYTHON'
import collections, datetime, json, sys
run, start, end, cores, genome = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
stats = json.load(open(f"{run}/stats.json"))
# step -> [jobs, job seconds summed, first start, last end]. The files'
# records name no rule: each output file goes to its rule by its path, and
# the outputs of one job share its duration.
steps = collections.defaultdict(lambda: [0, 0.0, float("inf"), 0.0])
def rule_of(path):
    name = path.split("/")[-1]
    if name == "chrom.sizes": return "chromosomes"
    if name == "observations" or name.endswith((".signal.bw", ".enrichment.bw")): return "observations"
    if name == "fitted.params": return "fit"
    if "/batches/" in path:  # a batched sample's lists folder, run folders and tracks
        return "lists" if name == "lists" else "run" if name.isdigit() else "regions"
    if name.endswith((".result", ".regions.tsv")): return "run"
    if "/runs/" in path: return "regions"
    if name.endswith("_mqc.tsv"): return "report"
    if name.endswith("multiqc_report.html"): return "multiqc"
    if name.endswith((".signal.bw", ".enrichment.bw")): return "observations"  # the binning job's read tracks
    if name.endswith(".bw"): return "bigwig"
    return "merge"
def seconds(text):
    return datetime.datetime.strptime(text, "%a %b %d %H:%M:%S %Y").timestamp()
seen = set()
for path, info in stats["files"].items():
    rule = rule_of(path)
    step = steps[rule]
    step[2] = min(step[2], seconds(info["start-time"]))
    step[3] = max(step[3], seconds(info["stop-time"]))
    if (rule, info["duration"]) not in seen:
        seen.add((rule, info["duration"]))
        step[0] += 1
        step[1] += info["duration"]
usage = [line.rstrip("\n").split("\t") for line in open(f"{run}/usage.tsv")]
whole = max((float(row[1]) for row in usage if row[0] == "all"), default=0.0)
largest = max((row for row in usage if row[0] != "all"), key=lambda row: float(row[1]), default=None)
wall = end - start
order = ["chromosomes", "observations", "lists", "fit", "run", "regions", "merge", "bigwig", "report", "multiqc"]
detail = ", ".join(f"{name} {steps[name][0]} job{'s' if steps[name][0] != 1 else ''}"
                   f" {steps[name][1]:.1f} s in {steps[name][3] - steps[name][2]:.0f} s"
                   for name in order if name in steps)
print(f"| {genome} | workflow --cores {cores} | {wall:.1f} | {sum(s[0] for s in steps.values())} "
      f"| {float(largest[1]) if largest else 0:.0f} ({largest[4].split(':')[0] if largest else ''}) "
      f"| {whole:.0f} | {detail} |")
PYTHON
}

# macs2_row FOLDER: macs2 callpeak --broad -c on the same BAMs; prints its table row.
macs2_row() {
  local genome=$1 run=$SCRATCH/macs2-$CASE-$(basename "$1")
  rm -rf "$run"; mkdir -p "$run"
  local size
  size=$(awk '{ s += $2 } END { print s }' "$genome/genome.sizes")
  (cd "$run" && /usr/bin/time -v -o time.txt macs2 callpeak -t "$genome/treatment.bam" -c "$genome/control.bam" \
      -f BAM -g "$size" --broad -n sample --outdir . > macs2.log 2>&1) \
    || { echo "genome-scale.sh: macs2 failed in $run" >&2; tail -n 5 "$run/macs2.log" >&2; exit 1; }
  awk -F': ' -v genome="$(basename "$genome")" '
      /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + t[i] }
      /Maximum resident set size/ { rss = $2 }
      END { printf "| %s | macs2 callpeak --broad -c | %.1f | 1 | %.0f (macs2, RSS) | %.0f | one process |\n", genome, wall, rss / 1024, rss / 1024 }' \
      "$run/time.txt"
}

{
  echo "$CASE: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo
  echo "| genome | command | wall s | jobs | largest job MB (its program) | whole run MB | steps: jobs, job seconds summed in their span |"
  echo "|---|---|---:|---:|---:|---:|---|"
} | tee "$REPORT"
IFS=, read -r -a read_counts <<< "$READS"
IFS=, read -r -a core_counts <<< "$CORES"
for reads in "${read_counts[@]}"; do
  folder=$(genome "$reads")
  [ "$WORKFLOW" = 0 ] || for cores in "${core_counts[@]}"; do
    workflow "$folder" "$cores" | tee -a "$REPORT"
  done
  [ "$MACS2" = 0 ] || macs2_row "$folder" | tee -a "$REPORT"
done
