#!/usr/bin/env bash
# Draws examples/regions.png: the whole bundled example chromosome run with
# --posterior --regions. Per-bin counts as bars, the posterior probability as a
# line on the right axis, and each region of the most probable path as a box
# coloured by its posterior error -log10(1 - P), P the probability that every
# bin of the region is foreground; the sampled probability of one seeded run as
# a dashed line beside the posterior, for comparison.
#
#   examples/plot-regions.sh [BUILD_DIR [PNG]]
#
# BUILD_DIR holds tessel (default: build/ of the project); PNG is the picture
# written (default: examples/regions.png).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin_dir="$(cd "${1:-$here/../build}" && pwd)"
png="${2:-$here/regions.png}"

bin_size=200
bins=5000
width=1400
height=560

command -v gnuplot >/dev/null || { echo "plot-regions.sh: gnuplot is not installed" >&2; exit 1; }
[ -x "$bin_dir/tessel" ] || { echo "plot-regions.sh: no tessel in $bin_dir" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin_dir/tessel" --posterior --regions "$work/regions.tsv" --chrom chr1 "$here/counts.txt" \
  "$here/tessel.params" "$work/posterior.result" "$bin_size" "$bins" >/dev/null
"$bin_dir/tessel" --seed 1767225600 "$here/counts.txt" "$here/tessel.params" "$work/sampled.result" \
  "$bin_size" "$bins" >/dev/null

# One line per bin: position in kb, count, posterior, sampled probability (0
# where a result file does not list the bin).
awk -v bins="$bins" -v size="$bin_size" '
  FILENAME == ARGV[1] { if (FNR > 1) count[$1] = $2; next }
  FILENAME == ARGV[2] { posterior[$1] = $3; next }
  { sampled[$1] = $3 }
  END {
    for (b = 0; b < bins; ++b)
      printf "%g\t%d\t%s\t%s\n", b * size / 1000, count[b] + 0, (b in posterior) ? posterior[b] : 0,
             (b in sampled) ? sampled[b] : 0
  }' "$here/counts.txt" "$work/posterior.result" "$work/sampled.result" >"$work/bins.tsv"
# Regions: middle and width in kb, posterior error (300 for P = 1), P.
awk -v OFS='\t' '{ e = $7 == 1 ? 300 : -log(1 - $7) / log(10); print ($2 + $3) / 2000, ($3 - $2) / 1000, e, $7 }' \
  "$work/regions.tsv" >"$work/regions.dat"

gnuplot <<EOF
set terminal pngcairo size $width,$height font "DejaVu Sans,11"
set output "$png"
set title "tessel --posterior --regions on the bundled example chr1: regions coloured by -log10(1 - P)"
set xlabel "position on chr1 (kb)"
set ylabel "count per bin"
set y2label "probability of foreground"
set xrange [0 : $bins * $bin_size / 1000.0]
set yrange [0:*]
set offsets 0, 0, graph 0.15, 0
set y2range [0:1.12]
set ytics nomirror
set y2tics 0, 0.25, 1
set cblabel "-log10(1 - P)"
set cbrange [0:6]
set palette defined (0 "#fde725", 2 "#21918c", 6 "#440154")
set key outside bottom center horizontal
set style fill solid 1.0 noborder
set datafile separator "\t"
plot "$work/bins.tsv" using (\$1 + $bin_size / 2000.0):2:($bin_size / 1000.0) \
       with boxes fillcolor rgb "#9db4d6" title "count per bin", \
     "$work/bins.tsv" using 1:3 axes x1y2 with steps linewidth 2 linecolor rgb "#c0392b" \
       title "posterior probability", \
     "$work/bins.tsv" using 1:4 axes x1y2 with steps linewidth 1 dashtype 2 linecolor rgb "#333333" \
       title "sampled probability (one path, seed 1767225600)", \
     "$work/regions.dat" using 1:(1.07):(\$2 < 4 ? 2 : \$2 / 2):(0.04):3 axes x1y2 \
       with boxxyerror fillstyle solid 1.0 linecolor palette title "regions (Viterbi), colour: -log10(1 - P)"
EOF
echo "$png"
