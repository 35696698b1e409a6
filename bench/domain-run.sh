#!/usr/bin/env bash
# Time and memory of the domain model on one simulated chromosome (a folder
# as tesselbin --control-counts writes it, from tests/domain/simulatedomain):
# the fit's cost a bin of one expectation step on one thread (the difference
# of a fit of 21 reported iterations and one of 1, over their steps), whole
# fits on 1 and 4 threads, and tesseldomain's posterior and sampled runs;
# wall seconds and peak RSS (/usr/bin/time), bytes a bin.
#   bench/domain-run.sh [--build DIR] [--bins N] [--scratch DIR]
set -euo pipefail
export LC_ALL=C
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
BINS=10000000
SCRATCH=/tmp/tessel-bench-domain
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=${2:?}; shift 2 ;;
    --bins) BINS=${2:?}; shift 2 ;;
    --scratch) SCRATCH=${2:?}; shift 2 ;;
    *) echo "usage: bench/domain-run.sh [--build DIR] [--bins N] [--scratch DIR]" >&2; exit 1 ;;
  esac
done
for program in tesselfit tesseldomain simulatedomain; do
  [ -x "$BUILD/$program" ] || { echo "domain-run.sh: $BUILD/$program is not built (a build with the tests)" >&2; exit 1; }
done
mkdir -p "$SCRATCH"
DIR=$SCRATCH/bins$BINS
if [ ! -s "$DIR/chrom.sizes" ]; then
  rm -rf "$DIR" && mkdir -p "$DIR"
  "$BUILD/simulatedomain" 3 "$BINS" 1 0.0005 0.99 1 3 5 "$DIR"
fi
# measure LABEL COMMAND...: prints LABEL, wall s, peak RSS MB and bytes a bin.
measure() {
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$SCRATCH/time" "$@" > /dev/null 2> "$SCRATCH/err"
  read -r wall rss < "$SCRATCH/time"
  printf '%-40s %8.2f s %8.1f MB %6.1f bytes a bin\n' "$label" "$wall" "$((rss / 1024))" "$(echo "$rss * 1024 / $BINS" | bc -l)"
}
steps() { sed -n 's/.* iterations, \([0-9]*\) expectation steps.*/\1/p' "$SCRATCH/err"; }
measure "fit, 1 iteration, 1 thread" "$BUILD/tesselfit" --threads 1 --tolerance 0 --max-iterations 1 domain "$SCRATCH/p1" "$DIR"
one=$(awk '{ print $1 }' "$SCRATCH/time"); s1=$(steps)
measure "fit, 21 iterations, 1 thread" "$BUILD/tesselfit" --threads 1 --tolerance 0 --max-iterations 21 domain "$SCRATCH/p21" "$DIR"
many=$(awk '{ print $1 }' "$SCRATCH/time"); s21=$(steps)
printf '%-40s %8.1f ns a bin a step (%d steps more)\n' "fit, one step, 1 thread" \
  "$(echo "($many - $one) * 10^9 / ($s21 - $s1) / $BINS" | bc -l)" "$((s21 - s1))"
measure "fit to convergence, 1 thread" "$BUILD/tesselfit" --threads 1 domain "$SCRATCH/p" "$DIR"
measure "fit to convergence, 4 threads" "$BUILD/tesselfit" --threads 4 domain "$SCRATCH/p4" "$DIR"
cmp -s "$SCRATCH/p" "$SCRATCH/p4" || { echo "domain-run.sh: the fits on 1 and 4 threads differ" >&2; exit 1; }
measure "tesseldomain --posterior --regions" "$BUILD/tesseldomain" --threads 1 --posterior --regions "$SCRATCH/r.regions" "$SCRATCH/p" "$DIR" c1 "$SCRATCH/r.result"
measure "tesseldomain sampled --seed 1" "$BUILD/tesseldomain" --threads 1 --seed 1 "$SCRATCH/p" "$DIR" c1 "$SCRATCH/s.result"
measure "tesseldomain sampled, 4 threads" "$BUILD/tesseldomain" --threads 4 --seed 1 "$SCRATCH/p" "$DIR" c1 "$SCRATCH/s4.result"
cmp -s "$SCRATCH/s.result" "$SCRATCH/s4.result" || { echo "domain-run.sh: sampled runs on 1 and 4 threads differ" >&2; exit 1; }
