#!/usr/bin/env bash
# The recommended path on a simulated treatment/control genome with known
# enriched stretches: tesselfit, then each chromosome's posterior run with the
# fitted file; how much of the stretches the regions recover, one markdown
# table row per build and model.
#   bench/fit-recovery.sh [--build DIR] [--against DIR ...] [--scratch DIR] [--chromosomes N] [--bins N]
# The genome comes from DIR's simulatepair (tests/fit/simulatepair.cpp): per
# chromosome the differences (treatment - control) for tesselminus and the
# treatment's counts for tessel; --against adds the rows of other builds'
# tesselfit, tessel and tesselminus (the landed ones, say) on the same files.
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
SCRATCH=/tmp/tessel-fit-recovery
CHROMOSOMES=4
BINS=200000
BIN_SIZE=200
AGAINST=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift 2 ;;
    --against) AGAINST+=("$2"); shift 2 ;;
    --scratch) SCRATCH=$2; shift 2 ;;
    --chromosomes) CHROMOSOMES=$2; shift 2 ;;
    --bins) BINS=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "fit-recovery.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$SCRATCH"
chromosomes=()
for ((k = 1; k <= CHROMOSOMES; k++)); do
  "$BUILD/simulatepair" "$k" "$BINS" "$SCRATCH/differences$k.txt" "$SCRATCH/counts$k.txt" "$SCRATCH/stretches$k.txt"
  chromosomes+=("$k")
done

# Bin recall and precision of the regions against the stretches, and the
# stretches that a region touches.
score() { # REGIONPREFIX
  python3 - "$1" "$SCRATCH" "$BIN_SIZE" "${chromosomes[@]}" <<'EOF'
import sys
prefix, scratch, bin_size, chromosomes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
hit = called = enriched = found = stretches = 0
for k in chromosomes:
    inside = set()
    for line in open(f"{prefix}{k}"):
        fields = line.split()
        inside.update(range(int(fields[1]) // bin_size, int(fields[2]) // bin_size))
    called += len(inside)
    for line in open(f"{scratch}/stretches{k}.txt"):
        first, last = map(int, line.split())
        bins = set(range(first, last + 1))
        enriched += len(bins)
        hit += len(bins & inside)
        stretches += 1
        found += bool(bins & inside)
recall = hit / enriched
precision = hit / called if called else 0
f1 = 2 * recall * precision / (recall + precision) if recall + precision else 0
print(f"{recall:.3f} | {precision:.3f} | {f1:.3f} | {found}/{stretches}")
EOF
}

echo "| build | model | fitted rates | iterations | fit wall s | ns/bin/iteration | bin recall | bin precision | F1 | stretches found |"
echo "|---|---|---|---|---:|---:|---:|---:|---:|---:|"
for build in "$BUILD" "${AGAINST[@]}"; do
  for model in difference count; do
    values=$([ $model = difference ] && echo differences || echo counts)
    program=$([ $model = difference ] && echo tesselminus || echo tessel)
    arguments=()
    for k in "${chromosomes[@]}"; do arguments+=("$SCRATCH/$values$k.txt:$BINS"); done
    log=$SCRATCH/fit.$model.log
    start=$(date +%s.%N)
    "$build/tesselfit" "$model" "$SCRATCH/fitted.params" "$BIN_SIZE" "${arguments[@]}" 2>"$log"
    end=$(date +%s.%N)
    iterations=$(grep -c 'tesselfit: iteration ' "$log")
    rates=$(grep -E 'tesselfit: (foreground rates|lambda foreground)' "$log" | sed -e 's/^tesselfit: //' -e 's/, enter.*//')
    for k in "${chromosomes[@]}"; do
      "$build/$program" --posterior --regions "$SCRATCH/regions$k" "$SCRATCH/$values$k.txt" "$SCRATCH/fitted.params" \
        "$SCRATCH/result" "$BIN_SIZE" "$BINS" >/dev/null 2>&1
    done
    wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
    perBin=$(awk -v s="$start" -v e="$end" -v b=$((BINS * CHROMOSOMES)) -v i="$iterations" 'BEGIN { printf "%.0f", (e - s) * 1e9 / b / i }')
    echo "| $build | $model | $rates | $iterations | $wall | $perBin | $(score "$SCRATCH/regions") |"
  done
done
