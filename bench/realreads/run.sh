#!/usr/bin/env bash
# The real-read checks: reads that Debian packages ship, through the workflow
# as README tells a user (an alignment sample: the domain model, 1 kb bins,
# parameters fit, mode posterior), treatment alone and with its control, then
# checks.py's figures into bench/realreads/results.md and .json (--out).
#
#   grohmm    GRO-seq of r-bioc-grohmm (extdata/S40mR1.bam: 40 minutes after
#             the stimulus, chr7), its 0-minute sample (S0mR1.bam) as control;
#             sorted and indexed by samtools
#   pyranges  sparse ChIP-seq reads of python3-pyranges (example_data/
#             chipseq.bed, 10,000 reads on hg19) with their background
#             (chipseq_background.bed); BED to BAM by bedtools bedtobam on
#             the package's chromsizes.bed, then sorted and indexed
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build
SCRATCH=/tmp/tessel-answers/realreads
OUT=$HERE/results
THREADS=2
GROHMM=/usr/lib/R/site-library/groHMM/extdata
PYRANGES=/usr/lib/python3/dist-packages/pyranges/example_data

usage() {
  cat <<USAGE
usage: bench/realreads/run.sh [--build DIR] [--scratch DIR] [--out PREFIX] [--threads N]
  --build DIR     the programs' build folder (default $ROOT/build)
  --scratch DIR   the BAMs and the workflow's outputs (default $SCRATCH), emptied first
  --out PREFIX    the tables in PREFIX.md, every figure in PREFIX.json (default $OUT)
  --threads N     snakemake --cores (default $THREADS)
USAGE
}

while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --out) OUT=${2:?--out needs a prefix}; shift 2 ;;
    --threads) THREADS=${2:?--threads needs a number}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage >&2; exit 1 ;;
  esac
done
BUILD=$(cd "$BUILD" && pwd) || { echo "run.sh: no build folder $BUILD" >&2; exit 1; }
for file in "$GROHMM/S40mR1.bam" "$GROHMM/S0mR1.bam" "$PYRANGES/chipseq.bed" "$PYRANGES/chipseq_background.bed"; do
  [ -s "$file" ] || { echo "run.sh: $file is missing (apt-get install r-bioc-grohmm python3-pyranges)" >&2; exit 1; }
done
for tool in snakemake samtools bedtools /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed" >&2; exit 1; }
done
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH/grohmm" "$SCRATCH/pyranges"

sorted() { samtools sort --no-PG -o "$2" "$1" 2>/dev/null && samtools index "$2"; }
sorted "$GROHMM/S40mR1.bam" "$SCRATCH/grohmm/treatment.bam"
sorted "$GROHMM/S0mR1.bam" "$SCRATCH/grohmm/control.bam"
awk 'BEGIN { OFS = "\t" } { print $1, $3 }' "$PYRANGES/chromsizes.bed" > "$SCRATCH/pyranges/genome.sizes"
for pair in treatment:chipseq control:chipseq_background; do
  bedtools bedtobam -i "$PYRANGES/${pair#*:}.bed" -g "$SCRATCH/pyranges/genome.sizes" > "$SCRATCH/pyranges/${pair%%:*}.unsorted.bam"
  sorted "$SCRATCH/pyranges/${pair%%:*}.unsorted.bam" "$SCRATCH/pyranges/${pair%%:*}.bam"
done

started=$(date +%s)
for data in grohmm pyranges; do
  {
    echo "bin_size: 1000"
    echo "output: results"
    echo "programs: {tessel: $BUILD/tessel, tesselminus: $BUILD/tesselminus, tesselregions: $BUILD/tesselregions, tesselbin: $BUILD/tesselbin, tesselfit: $BUILD/tesselfit, tesseldomain: $BUILD/tesseldomain}"
    echo "samples:"
    echo "  alone:"
    echo "    bam: $SCRATCH/$data/treatment.bam"
    echo "  control:"
    echo "    treatment: $SCRATCH/$data/treatment.bam"
    echo "    control: $SCRATCH/$data/control.bam"
  } > "$SCRATCH/$data/config.yaml"
  begin=$(date +%s.%N)
  # A sample whose fit is refused leaves the other to run (--keep-going);
  # checks.py names the refusal in its column.
  snakemake -s "$ROOT/workflow/Snakefile" --directory "$SCRATCH/$data" --cores "$THREADS" --keep-going \
      --configfile "$SCRATCH/$data/config.yaml" > "$SCRATCH/$data/run.log" 2>&1 ||
      { echo "run.sh: the workflow failed on $data (a refused fit is named in the table); the end of $SCRATCH/$data/run.log:" >&2
        tail -n 5 "$SCRATCH/$data/run.log" >&2; }
  awk -v b="$begin" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f\n", e - b }' > "$SCRATCH/$data/wall_s"
done
elapsed=$(( $(date +%s) - started ))

{
  echo "### Real reads from Debian packages"
  echo
  echo "- machine: $(nproc) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), $(free -g | awk '/Mem:/ { print $2 }') GB"
  echo "- build: $BUILD$(git -C "$ROOT" rev-parse --short HEAD >/dev/null 2>&1 && echo "; the scripts at $(git -C "$ROOT" rev-parse --short HEAD)"); $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- data: r-bioc-grohmm $(dpkg-query -W -f '${Version}' r-bioc-grohmm 2>/dev/null), python3-pyranges $(dpkg-query -W -f '${Version}' python3-pyranges 2>/dev/null); samtools $(samtools --version | awk 'NR == 1 { print $2 }'), bedtools $(bedtools --version | awk '{ print $2 }'), snakemake $(snakemake --version)"
  echo "- command: bench/realreads/run.sh --threads $THREADS; the workflow $(cat "$SCRATCH/grohmm/wall_s") s (grohmm) and $(cat "$SCRATCH/pyranges/wall_s") s (pyranges) for both samples, $elapsed s in all"
  echo
  /usr/bin/python3 "$HERE/checks.py" "grohmm=$SCRATCH/grohmm/results" "pyranges=$SCRATCH/pyranges/results" --json "$OUT.json"
} > "$OUT.md"
echo "run.sh: wrote $OUT.md and $OUT.json" >&2
