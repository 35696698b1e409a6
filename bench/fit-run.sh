#!/usr/bin/env bash
# Whole tesselfit runs on generated chromosomes: wall time, peak memory and
# bytes per bin, one markdown table row per run.
#   bench/fit-run.sh [--build DIR] [--scratch DIR] [--iterations N] [--threads N] [RUN ...]
# RUN is model:variant:bins (count:sparse:1e8, difference:diff-sparse:1e8, ...);
# the programs come from DIR (default build/), inputs are made by
# tessel-makeinput into the scratch folder (default /tmp/tessel-bench);
# --threads is handed to tesselfit (default: its own, TESSEL_THREADS or the cores).
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
SCRATCH=/tmp/tessel-bench
ITERATIONS=3
THREADS=()
RUNS=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift 2 ;;
    --scratch) SCRATCH=$2; shift 2 ;;
    --iterations) ITERATIONS=$2; shift 2 ;;
    --threads) THREADS=(--threads "$2"); shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) RUNS+=("$1"); shift ;;
  esac
done
[ ${#RUNS[@]} -gt 0 ] || RUNS=(count:sparse:1e6 difference:diff-sparse:1e6 count:sparse:1e8 difference:diff-sparse:1e8)
mkdir -p "$SCRATCH"

echo "| model | input | bins | threads | iterations | wall s | s per iteration | peak RSS MB | B/bin |"
echo "|---|---|---|---|---|---|---|---|---|"
for run in "${RUNS[@]}"; do
  IFS=: read -r model variant bins <<<"$run"
  bins=$(printf '%.0f' "$bins")
  input=$SCRATCH/$variant.$bins.txt
  [ -s "$input" ] || "$BUILD/tessel-makeinput" "$variant" "$bins" "$input" >/dev/null
  log=$SCRATCH/fit.$model.$variant.$bins.log
  /usr/bin/time -v "$BUILD/tesselfit" "${THREADS[@]}" --max-iterations "$ITERATIONS" "$model" "$SCRATCH/fit.$model.params" 200 \
    "$input:$bins" 2>"$log"
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  done_iterations=$(grep -c 'tesselfit: iteration ' "$log")
  threads=${THREADS[1]:-default}
  awk -v m="$model" -v v="$variant" -v b="$bins" -v t="$threads" -v i="$done_iterations" -v w="$wall" -v r="$rss" \
    'BEGIN { printf "| %s | %s | %d | %s | %d | %.2f | %.2f | %.0f | %.1f |\n", m, v, b, t, i, w, w / i, r / 1024, r * 1024 / b }'
done
