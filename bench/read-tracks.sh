#!/usr/bin/env bash
# What the read tracks cost the workflow's binning job: tesselbin on a
# treatment and a control BAM with reads in nearly every bin (the worst case of
# a bigWig: about one interval a bin), without tracks, with --bigwig, and with
# --bigwig and --enrichment-bigwig. Prints markdown table rows: best wall time
# of the runs, peak RSS, and per bin the time and memory the tracks add.
#
#   bench/read-tracks.sh [BUILD_DIR [LENGTH [READS [REPEAT]]]]
#
# BUILD_DIR holds tesselbin (default build/); one chromosome of LENGTH bp
# (default 300000000: 1.5 M bins of 200 bp) and READS reads in each BAM
# (default 3000000, a mean of 2 a bin); REPEAT runs (default 3). Needs samtools
# and /usr/bin/time.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
tesselbin="$(cd "${1:-$root/build}" && pwd)/tesselbin"
length=${2:-300000000}
reads=${3:-3000000}
repeat=${4:-3}
command -v samtools >/dev/null || { echo "read-tracks.sh: samtools is missing (Debian package samtools)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "read-tracks.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for name in treatment control; do
  python3 - "$length" "$reads" "$name" <<'PYTHON' | samtools view -b -o "$scratch/$name.bam" -
import random, sys
length, reads, name = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
random.seed(name)
out = sys.stdout
out.write(f"@SQ\tSN:chr1\tLN:{length}\n")
for k, position in enumerate(sorted(random.randrange(1, length - 100) for _ in range(reads))):
    out.write(f"r{k}\t0\tchr1\t{position}\t60\t50M\t*\t0\t0\t*\t*\n")
PYTHON
done
bins=$(( (length + 199) / 200 ))

# Best wall time and the peak RSS of that run, "seconds kilobytes".
measure() {
  local best="" line
  for _ in $(seq "$repeat"); do
    rm -rf "$scratch/out" "$scratch"/*.bw
    line=$( { /usr/bin/time -f "%e %M" "$tesselbin" --quiet --threads 1 -o "$scratch/out" "$@" \
                "$scratch/treatment.bam" "$scratch/control.bam" >/dev/null; } 2>&1 | tail -1)
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}

echo "| tesselbin, $bins bins, $reads + $reads reads | wall s | peak MB | added ns a bin | added bytes a bin |"
echo "|---|---:|---:|---:|---:|"
base=$(measure)
for tracks in "" "--bigwig $scratch/s.bw" "--bigwig $scratch/s.bw --enrichment-bigwig $scratch/e.bw"; do
  # shellcheck disable=SC2086
  result=$(if [ -z "$tracks" ]; then echo "$base"; else measure $tracks; fi)
  label=${tracks//$scratch\//}
  awk -v label="${label:-no tracks}" -v r="$result" -v b="$base" -v bins="$bins" 'BEGIN {
    split(r, x, " "); split(b, y, " ")
    printf "| %s | %.2f | %.0f | %.0f | %.1f |\n", label, x[1], x[2] / 1024,
           (x[1] - y[1]) * 1e9 / bins, (x[2] - y[2]) * 1024 / bins }'
done
