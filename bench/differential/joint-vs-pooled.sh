#!/usr/bin/env bash
# What weighing the replicates jointly changes against pooling them, and what
# spike-ins change against depth, on pairs that simulate.py wrote: each ChIP
# library binned with its input (tesselbin --control-counts, 1 kb bins,
# fragment length 200), and each condition's libraries pooled
# (tesselbin --replicates, its inputs with --control-replicates); then
# tesselcontrast --posterior on the replicates jointly with their spike-in
# scales, jointly by depth, and on the pooled libraries (one a condition), each
# measured by evaluate.py as the caller ours-differential of a folder of its
# own beside the pair.
#
#   bench/differential/joint-vs-pooled.sh [--build DIR] [--threads N] [--scratch DIR] PAIR [PAIR ...]
#
# Writes SCRATCH/<pair's config>-<seed>/{joint,depth,pooled}/ (default
# /tmp/tessel-joint-vs-pooled) and prints evaluate.py's first tables for each
# way over all the pairs given.
set -euo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$HERE/../../build
THREADS=4
SCRATCH=/tmp/tessel-joint-vs-pooled
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift 2 ;;
    --threads) THREADS=$2; shift 2 ;;
    --scratch) SCRATCH=$2; shift 2 ;;
    -*) echo "joint-vs-pooled.sh: unknown option $1" >&2; exit 1 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: joint-vs-pooled.sh [--build DIR] [--threads N] [--scratch DIR] PAIR [PAIR ...]" >&2; exit 1; }

column_of() { awk -F'\t' -v name="$2" -v c="$3" 'NR > 1 && $1 == name { print $c }' "$1/libraries.tsv"; }

ways=(joint depth pooled)
declare -A folders
for pair in "$@"; do
  pair=$(cd "$pair" && pwd)
  work=$SCRATCH/$(basename "$(dirname "$pair")")-$(basename "$pair")
  mkdir -p "$work/bins"
  chromosomes=$(cut -f 1 "$pair/genome.sizes" | paste -sd, -)
  bin() { # OUT TREATMENT CONTROL [pooled treatments] [pooled controls]
    [ -d "$1" ] || "$BUILD/tesselbin" --quiet --threads "$THREADS" --bin-size 1000 --fragment-length 200 \
        --chromosomes "$chromosomes" --control-counts ${4:+--replicates "$4"} ${5:+--control-replicates "$5"} \
        -o "$1" "$2" "$3"
  }
  : > "$work/joint.tsv"; : > "$work/depth.tsv"; : > "$work/pooled.tsv"
  for condition in A B; do
    libraries=$(awk -F'\t' -v c="$condition" 'NR > 1 && $4 == "chip" && $2 == c { print $1 }' "$pair/libraries.tsv")
    inputs=$(for l in $libraries; do column_of "$pair" "$l" 5; done | sort -u)
    for l in $libraries; do
      bin "$work/bins/$l" "$pair/$l.bam" "$pair/$(column_of "$pair" "$l" 5).bam"
      printf '%s\t%s\t%s\tspikein=%s\n' "$l" "$condition" "$work/bins/$l" "$(column_of "$pair" "$l" 9)" >> "$work/joint.tsv"
      printf '%s\t%s\t%s\tdepth\n' "$l" "$condition" "$work/bins/$l" >> "$work/depth.tsv"
    done
    # The first library and input as the treatment and control, the others pooled with them.
    mapfile -t each <<< "$libraries"
    mapfile -t eachInput <<< "$inputs"
    first=${each[0]} firstInput=${eachInput[0]}
    rest=$(for l in "${each[@]:1}"; do printf '%s\n' "$pair/$l.bam"; done | paste -sd, -)
    restInputs=$(for l in "${eachInput[@]:1}"; do printf '%s\n' "$pair/$l.bam"; done | paste -sd, -)
    bin "$work/bins/pooled-$condition" "$pair/$first.bam" "$pair/$firstInput.bam" "$rest" "$restInputs"
    printf '%s\t%s\t%s\tdepth\n' "pooled$condition" "$condition" "$work/bins/pooled-$condition" >> "$work/pooled.tsv"
  done
  for way in "${ways[@]}"; do
    out=$work/$way
    mkdir -p "$out/callers/ours-differential/results"
    for file in differential.bed genome.sizes libraries.tsv simulation.json; do ln -sf "$pair/$file" "$out/$file"; done
    printf 'caller\twall_s\tuser_s\tsys_s\tmax_rss_kb\tstatus\tcommand\n' > "$out/callers/times.tsv"
    printf 'ours-differential\t0\t0\t0\t0\t0\ttesselcontrast on %s.tsv\n' "$way" >> "$out/callers/times.tsv"
    "$BUILD/tesselcontrast" --posterior --threads "$THREADS" "$work/$way.tsv" "$out/contrast" 2> "$out/contrast.log"
    gzip -c "$out/contrast.differential.broadPeak" > "$out/callers/ours-differential/results/AvsB.differential.broadPeak.gz"
    folders[$way]="${folders[$way]:-} $out"
  done
done
for way in "${ways[@]}"; do
  echo "== $way"
  # shellcheck disable=SC2086
  /usr/bin/python3 "$HERE/evaluate.py" ${folders[$way]} | grep -E '^\| (caller|ours)'
done
