#!/usr/bin/env bash
# A BAM's reads against the reads tesselbin --coverage finds in that BAM's
# coverage, bin by bin: the example genome's three BAMs, each made into a
# per-base coverage track by `bedtools genomecov -bg` (gzip'd bedGraph) and,
# where deepTools is installed, by `bamCoverage --binSize 1` (bigWig) and by
# bamCoverage's default 50 bp bins (reads per bin, not per base: what a user
# often has). Each track binned with the read length estimated, against the
# BAM binned by tesselbin with --keep-duplicates (the tracks hold every read)
# and the fragment length set to the read length (each read at its centre),
# and with --fragment-length 0 (the 5' end, the workflow's default for a BAM).
# Prints one markdown table row a track and bin size.
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
SCRATCH=/tmp/tessel-bench-coverage
GENOME=$ROOT/examples/genome

usage() {
  echo "usage: bench/coverage-counts.sh [--build DIR] [--scratch DIR]"
}
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 1 ;;
  esac
done
command -v bedtools >/dev/null || { echo "coverage-counts.sh: bedtools is not installed" >&2; exit 1; }
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
cd "$SCRATCH"

# compare TRACKFOLDER BAMFOLDER: bins equal, the largest difference of a bin,
# the largest difference of the reads up to a bin's edge, the totals.
compare() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import os, sys
def bins(folder):
    counts = {}
    for name in os.listdir(folder):
        if name.endswith(".txt"):
            for line in open(os.path.join(folder, name)):
                b, v = line.split()
                counts[(name, int(b))] = int(v)
    return counts
track, bam = bins(sys.argv[1]), bins(sys.argv[2])
chroms = sorted({c for c, _ in track} | {c for c, _ in bam})
equal = total = worst = drift = 0
for chrom in chroms:
    last = max(b for c, b in list(track) + list(bam) if c == chrom)
    running = 0
    for b in range(last + 1):
        t, r = track.get((chrom, b), 0), bam.get((chrom, b), 0)
        total += 1
        equal += t == r
        worst = max(worst, abs(t - r))
        running += t - r
        drift = max(drift, abs(running))
print(f"{equal}/{total} ({100 * equal / total:.1f} %) | {worst} | {drift} | {sum(track.values())} / {sum(bam.values())}")
PY
}

echo "| BAM | track | bin | read length | bins equal (centres) | largest bin difference | largest drift | reads: track / BAM | bins equal (5' ends) |"
echo "|---|---|---:|---|---|---:|---:|---|---|"
for name in treatment control reads; do
  bam=$GENOME/$name.bam
  cp "$bam" "$name.bam"
  samtools index "$name.bam"
  bedtools genomecov -ibam "$name.bam" -bg | gzip > "$name.bedGraph.gz"
  tracks=("$name.bedGraph.gz")
  if command -v bamCoverage >/dev/null; then
    bamCoverage -b "$name.bam" -o "$name.bamCoverage1.bw" --binSize 1 -p 2 >/dev/null 2>&1 && tracks+=("$name.bamCoverage1.bw")
    bamCoverage -b "$name.bam" -o "$name.bamCoverage50.bw" -p 2 >/dev/null 2>&1 && tracks+=("$name.bamCoverage50.bw")
  fi
  for bin in 200 1000; do
    for track in "${tracks[@]}"; do
      "$BUILD/tesselbin" --quiet --coverage --sizes "$GENOME/genome.sizes" --bin-size "$bin" -o "$track.$bin" "$track" 2> "$track.$bin.log"
      length=$(awk '$1 == "read_length" { print $3 " " $2 }' "$track.$bin/summary.tsv")
      fragment=${length%% *}
      [ -d "bam.$name.$bin.$fragment" ] || "$BUILD/tesselbin" --quiet --keep-duplicates --fragment-length "$fragment" \
          --bin-size "$bin" -o "bam.$name.$bin.$fragment" "$name.bam"
      [ -d "bam.$name.$bin.0" ] || "$BUILD/tesselbin" --quiet --keep-duplicates --bin-size "$bin" -o "bam.$name.$bin.0" "$name.bam"
      centres=$(compare "$track.$bin" "bam.$name.$bin.$fragment")
      ends=$(compare "$track.$bin" "bam.$name.$bin.0" | cut -d'|' -f1)
      echo "| $name.bam | ${track#"$name".} | $bin | $length | $centres | $ends|"
    done
  done
done
