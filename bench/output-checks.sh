#!/usr/bin/env bash
# What the check of a run's outputs against its inputs costs tesseldomain on a
# folder of many scaffolds (each output compared with the parameter and batch
# files by device and inode, and with the folder's files by its place and
# name): one chromosome's run, and a batch of every scaffold. Prints markdown
# table rows, the best of REPEAT runs: wall seconds and maximum RSS. With
# OTHER (the build folder of an earlier build), its rows too.
#
#   bench/output-checks.sh BUILD [OTHER] [SCAFFOLDS [REPEAT]]
#
# SCAFFOLDS defaults to 100000 (2,000 bp each, one record a scaffold), REPEAT
# to 3. Needs /usr/bin/time (Debian package time).
set -euo pipefail
build=$1
other=${2:-}
scaffolds=${3:-100000}
repeat=${4:-3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch" "$scaffolds" <<'PYTHON'
import os, sys
scratch, n = sys.argv[1], int(sys.argv[2])
os.mkdir(f"{scratch}/bins")
with open(f"{scratch}/bins/chrom.sizes", "w") as sizes, open(f"{scratch}/batch", "w") as batch:
    for i in range(n):
        sizes.write(f"s{i}\t2000\n")
        batch.write(f"s{i}\truns/s{i}.result\n")
with open(f"{scratch}/bins/summary.tsv", "w") as summary:
    summary.write("what\tof\tvalue\nbin_size\t.\t200\n")
for i in range(n):
    with open(f"{scratch}/bins/s{i}.txt", "w") as counts:
        counts.write("1\t3\n")
with open(f"{scratch}/domain.params", "w") as parameters:
    parameters.write("model\tdomain\nbin_size\t200\nbackground\ttreatment\nlevel_small_window\t1000\n"
                     "level_large_window\t10000\nlevel_block\t1000\nlevel_median_window\t10000\nlevel_floor\t0.1\n"
                     "size\t2\nbackground_scale\t1\nforeground_scale\t3\nweak_scale\t2\nweak_share\t0.5\n"
                     "enter\t0.01\nstay\t0.9\n")
PYTHON

best() {  # label, then the command; the best wall time of REPEAT runs and its RSS
  local label=$1 wall rss bestWall="" bestRss=""
  shift
  for _ in $(seq "$repeat"); do
    rm -rf runs && mkdir runs  # each run makes its result files, as a first run does
    /usr/bin/time -o "$scratch/time" -f "%e %M" "$@" >/dev/null 2>&1
    read -r wall rss <"$scratch/time"
    if [ -z "$bestWall" ] || awk -v a="$wall" -v b="$bestWall" 'BEGIN { exit !(a < b) }'; then
      bestWall=$wall bestRss=$rss
    fi
  done
  echo "| $label | $bestWall | $((bestRss / 1024)) |"
}

cd "$scratch"
echo "| run ($scaffolds scaffolds) | wall s | max RSS MB |"
echo "|---|---:|---:|"
for dir in "$build" ${other:+"$other"}; do
  best "$dir: one scaffold" "$dir/tesseldomain" domain.params bins s5 runs/one.result
  best "$dir: --batch of all" "$dir/tesseldomain" --batch batch domain.params bins
done
