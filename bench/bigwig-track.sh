#!/usr/bin/env bash
# What the workflow's bigwig job holds: tesselregions --bigwig on dense result
# files (every bin listed with a value of its own, so one interval a bin, the
# most a result file gives), one chromosome of 1, 3 and 10 million bins and
# several chromosomes of 1 and 3 million, to tell what grows with the whole
# file (the places of its sections and its zoom windows, held until the end)
# from what grows with its largest chromosome. Prints markdown table rows:
# wall time and peak RSS of one run each, and beside them the program's share
# of the job's ask (workflow/scripts/resources.py, less the job's own
# processes).
#
#   bench/bigwig-track.sh [BUILD_DIR]
#
# BUILD_DIR holds tesselregions (default build/). Needs /usr/bin/time; about a
# minute and 300 MB of scratch space.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
tesselregions="$(cd "${1:-$root/build}" && pwd)/tesselregions"
[ -x /usr/bin/time ] || { echo "bigwig-track.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for bins in 1000000 3000000 10000000; do
  awk -v n="$bins" 'BEGIN { srand(5); for (b = 0; b < n; b++)
    printf "%d\t%d\t%.6g\t%d\n", b, rand() < 0.5, 0.011 + 0.988 * rand(), int(rand() * 20) }' >"$scratch/$bins.result"
done
for c in $(seq 1 24); do printf 'chr%s\t2000000000\n' "$c"; done >"$scratch/genome.sizes"

echo "| result files | bins | wall s | peak MB | program's ask MB |"
echo "|---|---:|---:|---:|---:|"
for run in 1x1000000 1x3000000 1x10000000 3x1000000 10x1000000 15x1000000 3x3000000 5x3000000; do
  count=${run%x*} bins=${run#*x}
  pairs=()
  for c in $(seq 1 "$count"); do pairs+=("chr$c=$scratch/$bins.result"); done
  line=$( { /usr/bin/time -f "%e %M" "$tesselregions" --bigwig "$scratch/out.bw" --sizes "$scratch/genome.sizes" \
              --bin-size 200 "${pairs[@]}"; } 2>&1 | tail -1)
  ask=$(cd "$root/workflow/scripts" && python3 -c \
        "import resources as r; print(r.bigwig_mb($count * $bins) - r.JOB_PROCESS_MB)")
  awk -v run="$count x $bins" -v total=$((count * bins)) -v r="$line" -v ask="$ask" 'BEGIN {
    split(r, x, " "); printf "| %s | %d | %.2f | %.0f | %d |\n", run, total, x[1], x[2] / 1024, ask }'
done
