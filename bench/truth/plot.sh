#!/usr/bin/env bash
# The picture of README's accuracy section from bench/truth/results-<config>.json
# (run.sh writes it): base-pair F1 of each caller, treatment alone and with a
# control (mean over the seeds), and the reliability of bin posteriors (mean
# probability against the share of bins truly foreground, pooled over the
# seeds). Needs gnuplot (Debian gnuplot-nox) and python3.
#   bench/truth/plot.sh [RESULTS.json [OUT.png]]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RESULTS=${1:-$HERE/results-full.json}
OUT=${2:-$HERE/../../examples/accuracy.png}
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
/usr/bin/python3 - "$RESULTS" "$DATA" <<'PY'
import json, sys
results, data = json.load(open(sys.argv[1])), sys.argv[2]
rows = [("tessel/minus\\nfitted", "ours-posterior"), ("tesseldomain\\n1 kb", "ours-domain"),
        ("macs2\\n--broad", "macs2"), ("ChromHMM\\n2 states", "chromhmm")]
figures = results["figures"]
def mean(name, key):
    values = [f[name][key] for f in figures if name in f]
    return sum(values) / len(values) if values else float("nan")
with open(f"{data}/f1.dat", "w") as out:
    for label, prefix in rows:
        out.write(f'"{label}" {mean(prefix + "-alone", "f1"):.4f} {mean(prefix + "-control", "f1"):.4f}\n')
curves = [("tesseldomain, alone", "ours-domain-alone"), ("tesseldomain, control", "ours-domain-control"),
          ("tessel, fitted, alone", "ours-posterior-alone"), ("ChromHMM, alone", "chromhmm-alone"),
          ("ChromHMM, control", "chromhmm-control")]
with open(f"{data}/reliability.dat", "w") as out:
    for label, name in curves:
        weight = predicted = observed = None
        for f in figures:
            if name not in f:
                continue
            table = f[name]["bin_reliability"]
            if weight is None:
                weight, predicted, observed = [0.0] * 10, [0.0] * 10, [0.0] * 10
            for k in range(10):
                weight[k] += table["weight"][k]
                predicted[k] += table["predicted"][k]
                observed[k] += table["observed"][k]
        out.write(f'# "{label}"\n')
        for k in range(10 if weight else 0):
            if weight[k] > 0:
                out.write(f"{predicted[k] / weight[k]:.4f} {observed[k] / weight[k]:.4f}\n")
        out.write("\n\n")
    with open(f"{data}/labels.txt", "w") as names:
        names.write("\n".join(label for label, _ in curves) + "\n")
PY
mapfile -t LABELS < "$DATA/labels.txt"
gnuplot <<GP
set terminal pngcairo size 1100,480 font "sans,11"
set output "$OUT"
set multiplot layout 1,2
set bmargin 5
set title "Base-pair F1 on the simulated genome"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set yrange [0:1]
set ylabel "F1"
set key top left
set grid ytics
set xtics font ",10"
plot "$DATA/f1.dat" using 2:xtic(1) title "treatment alone" lc rgb "#4c72b0", \
     "" using 3 title "with a control" lc rgb "#dd8452"
unset style
set xtics font ",11"
set title "Reliability of bin posteriors"
set xlabel "mean posterior of the bins in a tenth"
set ylabel "share of their bp truly foreground"
set xrange [0:1]
set yrange [0:1]
set key top left reverse Left font ",9"
set size ratio -1
plot x title "calibrated" lc rgb "#999999" dt 2 with lines, \
     "$DATA/reliability.dat" index 0 using 1:2 title "${LABELS[0]}" with linespoints lw 2 pt 7 lc rgb "#c44e52", \
     "" index 1 using 1:2 title "${LABELS[1]}" with linespoints lw 2 pt 5 lc rgb "#8c1c1c", \
     "" index 2 using 1:2 title "${LABELS[2]}" with linespoints lw 1 pt 6 lc rgb "#4c72b0", \
     "" index 3 using 1:2 title "${LABELS[3]}" with linespoints lw 1 pt 4 lc rgb "#55a868", \
     "" index 4 using 1:2 title "${LABELS[4]}" with linespoints lw 1 pt 8 lc rgb "#2d6a3e"
unset multiplot
GP
echo "plot.sh: wrote $OUT" >&2
