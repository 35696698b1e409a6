#!/usr/bin/env bash
# tesselbin against the tools a user would pick instead, side by side in one run:
# a simulated BAM (sorted single-end reads, 5 chromosomes of 20 Mb) binned by
# tesselbin, counted by `samtools view -c` (the decode floor) and binned by
# `bedtools coverage -counts` on 200 bp windows, at 1 and 4 threads; a
# genome-wide bedGraph of 200 bp bins cut by tesselbin --bedgraph; and the whole
# job, BAM to merged BED regions with the workflow at --cores 4, next to
# `macs2 callpeak --broad` on the same BAM. Prints markdown table rows.
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TESSEL_BENCH_BUILD:-$ROOT/build-bench}
SCRATCH=${TESSEL_BENCH_SCRATCH:-/tmp/tessel-bench-binning}
READS=20000000
LINES=15000000
REPEAT=3
SMOKE=0
WHOLE_JOB=1
UNSORTED_BEDTOOLS=0
BUILD_FIRST=1

usage() {
  cat <<USAGE
usage: bench/binning.sh [--reads N] [--lines N] [--repeat N] [--no-whole-job]
                        [--build DIR] [--scratch DIR] [--no-build] [--smoke]
  --reads N       simulated reads (default 20000000)
  --lines N       lines of the simulated bedGraph (default 15000000)
  --repeat N      runs of each command; the best wall time is shown (default 3)
  --no-whole-job  leave out the workflow and macs2 runs
  --unsorted-bedtools  bedtools coverage without -sorted too (about 1 GB of memory a million reads)
  --build DIR     Release build to configure, build and use (default $ROOT/build-bench)
  --scratch DIR   simulated inputs and outputs, kept between runs (default /tmp/tessel-bench-binning)
  --no-build      use the programs in the build folder as they are
  --smoke         a tiny run of the steps that need no more than samtools (for ctest)
USAGE
}

while [ $# -gt 0 ]; do
  case $1 in
    --reads) READS=$2; shift ;;
    --lines) LINES=$2; shift ;;
    --repeat) REPEAT=$2; shift ;;
    --no-whole-job) WHOLE_JOB=0 ;;
    --unsorted-bedtools) UNSORTED_BEDTOOLS=1 ;;
    --build) BUILD=$2; shift ;;
    --scratch) SCRATCH=$2; shift ;;
    --no-build) BUILD_FIRST=0 ;;
    --smoke) SMOKE=1; READS=20000; LINES=20000; REPEAT=1; WHOLE_JOB=0 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
for number in "$READS" "$LINES" "$REPEAT"; do
  [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "invalid number $number" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }
command -v samtools >/dev/null || { echo "SKIP: samtools is missing (Debian package samtools)"; exit 77; }

if [ "$BUILD_FIRST" = 1 ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target tesselbin tessel tesselminus tesselregions >/dev/null
fi
BUILD=$(cd "$BUILD" && pwd)
BIN=$BUILD/tesselbin
mkdir -p "$SCRATCH"
cd "$SCRATCH"

# Five chromosomes of 20 Mb; every 50 kb an enriched stretch of 2 kb with ten
# times the background density of read starts. Reads of 50 bp on either strand,
# sorted by position, without sequence or qualities (the same file for every tool).
printf 'chr%s\t20000000\n' 1 2 3 4 5 > genome.sizes
bam=reads-$READS.bam
if [ ! -s "$bam" ]; then
  awk -v reads="$READS" 'BEGIN {
      srand(20260101); OFS = "\t"
      print "@HD", "VN:1.6", "SO:coordinate"
      for (c = 1; c <= 5; c++) print "@SQ", "SN:chr" c, "LN:20000000"
      # The mean gap between read starts that gives about `reads` reads, the
      # enriched stretches (4% of the genome) at ten times the density.
      gap = 1e8 * (0.96 + 0.4) / reads
      n = 0
      for (c = 1; c <= 5; c++) {
        at = 1
        while (1) {
          enriched = (int(at) % 50000) < 2000
          at += -log(1 - rand()) * (enriched ? gap / 10 : gap)
          if (at > 20000000 - 50) break
          print "r" n++, (rand() < 0.5 ? 0 : 16), "chr" c, int(at), 60, "50M", "*", 0, 0, "*", "*"
        }
      }
    }' | samtools view --no-PG -b -@4 -o "$bam" -
fi
records=$(samtools view -c -@4 "$bam")

# One genome-wide bedGraph of 200 bp bins over 25 chromosomes, LINES lines.
bedgraph=bins-$LINES.bedgraph
per=$(( (LINES + 24) / 25 ))
for c in $(seq 1 25); do printf 'chr%s\t%s\n' "$c" $((per * 200)); done > bedgraph.sizes
if [ ! -s "$bedgraph" ]; then
  awk -v per="$per" -v lines="$LINES" 'BEGIN {
      srand(7); OFS = "\t"; n = 0
      for (c = 1; c <= 25 && n < lines; c++)
        for (i = 0; i < per && n < lines; i++) { print "chr" c, i * 200, i * 200 + 200, int(rand() * 20); n++ }
    }' > "$bedgraph"
fi

# "seconds MB": the best wall time over REPEAT runs and the peak RSS of that run.
measure() {
  local best="" rss="" line
  for _ in $(seq "$REPEAT"); do
    /usr/bin/time -o time.txt -f '%e %M' "$@" >/dev/null 2>run.err || { echo "failed: $*" >&2; cat run.err >&2; exit 1; }
    line=$(tail -1 time.txt)
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=${line% *}; rss=$(( ${line#* } / 1024 ))
    fi
  done
  echo "$best $rss"
}

row() {  # label, "seconds MB", the seconds of the floor
  [ -n "$2" ] || exit 1  # the measured command failed
  local seconds=${2% *} mb=${2#* }
  printf '| %s | %s | %s | %s |\n' "$1" "$seconds" \
    "$(awk -v a="$seconds" -v b="$3" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" "$mb"
}

echo "### $(date -u +%Y-%m-%d), $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)"
echo
echo "$records records in $bam ($(du -m "$bam" | cut -f1) MB); $bedgraph: $LINES lines"
echo
echo "| command | wall s | x the floor | peak MB |"
echo "|---|---:|---:|---:|"
for threads in 1 4; do
  floor=$(measure samtools view -c -@"$threads" "$bam")
  row "samtools view -c -@$threads (the decode floor)" "$floor" "${floor% *}"
  row "tesselbin --threads $threads" "$(measure "$BIN" --threads "$threads" -o out-bam "$bam")" "${floor% *}"
  row "tesselbin --threads $threads --fragment-length auto (reads twice)" \
      "$(measure "$BIN" --threads "$threads" --fragment-length auto -o out-auto "$bam")" "${floor% *}"
done
if command -v bedtools >/dev/null && [ "$SMOKE" = 0 ]; then
  bedtools makewindows -g genome.sizes -w 200 > windows.bed
  # bedtools has no threads; the sorted form is its fast one, with small memory.
  if [ "$UNSORTED_BEDTOOLS" = 1 ]; then
    cover=$(REPEAT=1 measure bedtools coverage -counts -a windows.bed -b "$bam")
    row "bedtools coverage -counts, 200 bp windows (one thread)" "$cover" "${floor% *}"
  fi
  cover=$(REPEAT=1 measure bedtools coverage -sorted -g genome.sizes -counts -a windows.bed -b "$bam")
  row "bedtools coverage -sorted -counts, 200 bp windows (one thread)" "$cover" "${floor% *}"
fi
small=reads-$READS-tenth.bam
[ -s "$small" ] || samtools view --no-PG -b -@4 -s 0.1 -o "$small" "$bam"
row "tesselbin --threads 4 on a tenth of the reads (memory)" \
    "$(measure "$BIN" --threads 4 -o out-small "$small")" "${floor% *}"
cat_floor=$(measure cat "$bedgraph")
row "cat of the bedGraph (the floor)" "$cat_floor" "${cat_floor% *}"
row "tesselbin --bedgraph, $LINES lines" \
    "$(measure "$BIN" --bedgraph --sizes bedgraph.sizes -o out-bedgraph "$bedgraph")" "${cat_floor% *}"

if [ "$WHOLE_JOB" = 1 ] && command -v snakemake >/dev/null && command -v macs2 >/dev/null; then
  # tessel's rates for the simulation: the background reads a bin (P1 / 2790)
  # and ten times as many in the enriched stretches (P2 / P3), stretches of 2 kb.
  awk -v reads="$READS" 'BEGIN {
      background = 200 * reads / (1e8 * 1.36)
      printf "%d\n%d\n10\n2000\n0\n1\n", background * 2790 + 0.5, background * 100 + 0.5
    }' > sim.params
  cat > workflow.yaml <<YAML
bin_size: 200
frozen_time: "2026-01-01 00:00:00"
output: workflow-results
programs: {tessel: $BUILD/tessel, tesselminus: $BUILD/tesselminus, tesselregions: $BUILD/tesselregions, tesselbin: $BIN}
samples:
  sim:
    bam: $SCRATCH/$bam
    parameters: $SCRATCH/sim.params
YAML
  rm -rf workflow-results .snakemake
  job=$(REPEAT=1 measure snakemake --snakefile "$ROOT/workflow/Snakefile" --directory "$SCRATCH" \
        --configfile workflow.yaml --cores 4 --forceall)
  row "workflow, BAM to merged BED, --cores 4" "$job" "${floor% *}"
  rm -rf macs2-out
  # The simulated reads have no sequence and no strand shift for macs2's model
  # to find: their length and the fragment length are given.
  peaks=$(REPEAT=1 measure macs2 callpeak -t "$bam" -f BAM -g 1e8 --broad -s 50 --nomodel --extsize 150 \
          -n sim --outdir macs2-out)
  row "macs2 callpeak --broad (one thread)" "$peaks" "${floor% *}"
  echo
  echo "Regions: the workflow $(zcat -f workflow-results/sim.regions.bed* | wc -l) BED lines," \
       "macs2 $(wc -l < macs2-out/sim_peaks.broadPeak) broad peaks."
fi
