#!/usr/bin/env bash
# Draws examples/example.png: tessel on the bundled example chromosome, the
# stretch of bins 1380 to 1680, around the high counts of bins 1500 to 1580
# (bins of count 0 there split them into three foreground regions). Per-bin
# counts as bars, the foreground probability as a line on the right axis, and
# the BED regions of tesselregions (runs of drawn state 1) shaded. The clock is
# frozen, so every run draws the same path and the same picture.
#
#   examples/plot-example.sh [BUILD_DIR [PNG]]
#
# BUILD_DIR holds tessel and tesselregions (default: build/ of the project);
# PNG is the picture written (default: examples/example.png).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin_dir="$(cd "${1:-$here/../build}" && pwd)"
png="${2:-$here/example.png}"

bin_size=200
bins=5000
first_bin=1380
last_bin=1680
width=1200
height=500

for tool in faketime gnuplot; do
  command -v "$tool" >/dev/null || { echo "plot-example.sh: $tool is not installed" >&2; exit 1; }
done
for program in tessel tesselregions; do
  [ -x "$bin_dir/$program" ] || { echo "plot-example.sh: no $program in $bin_dir" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

TZ=UTC faketime -f '2026-01-01 00:00:00' "$bin_dir/tessel" "$here/counts.txt" \
  "$here/tessel.params" "$work/counts.result" "$bin_size" "$bins" >/dev/null
"$bin_dir/tesselregions" "$work/counts.result" chr1 "$bin_size" >"$work/regions.bed"

# One line per bin of the window: position in kb of the bin's start, count, and
# foreground probability (0 where the result file does not list the bin).
awk -v first="$first_bin" -v last="$last_bin" -v size="$bin_size" '
  FILENAME == ARGV[1] { if (FNR > 1) count[$1] = $2; next }
  { probability[$1] = $3 }
  END {
    for (b = first; b < last; ++b)
      printf "%g\t%d\t%s\n", b * size / 1000, count[b] + 0, (b in probability) ? probability[b] : 0
  }' "$here/counts.txt" "$work/counts.result" >"$work/window.tsv"

gnuplot <<EOF
set terminal pngcairo size $width,$height font "DejaVu Sans,11"
set output "$png"
set title "tessel on the bundled example: chr1, bins $first_bin to $last_bin of $bin_size bp, clock frozen at 2026-01-01 00:00:00 UTC"
set xlabel "position on chr1 (kb)"
set ylabel "count per bin"
set y2label "foreground probability"
set xrange [$first_bin * $bin_size / 1000.0 : $last_bin * $bin_size / 1000.0]
set yrange [0:*]
set offsets 0, 0, graph 0.08, 0
set y2range [0:1.05]
set ytics nomirror
set y2tics 0, 0.25, 1
set key top left opaque box
set style fill solid 1.0 noborder
set datafile separator "\t"
plot "$work/regions.bed" using ((\$2 + \$3) / 2000.0):(1.05):((\$3 - \$2) / 1000.0) axes x1y2 \
       with boxes fillcolor rgb "#f6c77a" title "drawn state 1 (tesselregions BED)", \
     "$work/window.tsv" using (\$1 + $bin_size / 2000.0):2:($bin_size / 1000.0) \
       with boxes fillcolor rgb "#4a6fa5" title "count per bin", \
     "$work/window.tsv" using 1:3 axes x1y2 with steps linewidth 2 linecolor rgb "#c0392b" \
       title "foreground probability"
EOF
echo "$png"
