#!/usr/bin/env bash
# The accuracy benchmark end to end for one configuration: for each seed a
# simulated genome (simulate.py, with a control), every caller on its BAMs
# (run-callers.sh), then the figures of all seeds together (evaluate.py) in
# bench/truth/results-<config>.md and .json.
#
#   quick: 100 Mb, 2 M reads a sample (minutes)
#   full:  1 Gb, 20 M reads a sample (about 5 minutes a seed on 15 cores)
#   shallow: 300 Mb, 3 M reads a sample (2 a bin of background, not 4) and
#          twice the overdispersion (0.4): a genome shaped unlike the others
# Seeds 1 2 3 by default: no setting is tuned to one simulated genome.
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
CONFIG=full
BUILD=$ROOT/build
THREADS=4
JOBS=1
SEEDS="1 2 3"
SCRATCH=/tmp/tessel-truth
FRESH=0
ONLY=""

usage() {
  cat <<USAGE
usage: bench/truth/run.sh [--quick | --shallow] [--seeds "S ..."] [--build DIR] [--threads N] [--jobs K]
                          [--scratch DIR] [--fresh] [--only LIST]
  --quick        100 Mb and 2 M reads (default: 1 Gb and 20 M reads)
  --shallow      300 Mb, 3 M reads and overdispersion 0.4
  --seeds LIST   the simulations' seeds (default "1 2 3")
  --build DIR    the build folder the workflow runs (default $ROOT/build)
  --threads N    snakemake --cores and ChromHMM -p of each caller run (default 4)
  --jobs K       seeds run side by side (default 1: timings undisturbed)
  --scratch DIR  simulated genomes and the callers' outputs (default /tmp/tessel-truth),
                 in DIR/<config>/seed<S>; a genome already there is reused
  --fresh        simulate the genomes again
  --only LIST    run only these callers (comma-separated), keeping the others' results
USAGE
}

while [ $# -gt 0 ]; do
  case $1 in
    --quick) CONFIG=quick; shift ;;
    --shallow) CONFIG=shallow; shift ;;
    --seeds) SEEDS=${2:?--seeds needs a list}; shift 2 ;;
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --threads) THREADS=${2:?--threads needs a number}; shift 2 ;;
    --jobs) JOBS=${2:?--jobs needs a number}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --fresh) FRESH=1; shift ;;
    --only) ONLY=${2:?--only needs a list}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage >&2; exit 1 ;;
  esac
done
case $JOBS in ''|*[!0-9]*|0) echo "run.sh: --jobs $JOBS: a whole number from 1" >&2; exit 1 ;; esac
BUILD=$(cd "$BUILD" && pwd) || { echo "run.sh: no build folder $BUILD" >&2; exit 1; }
if [ "$CONFIG" = quick ]; then
  SIZE=(--genome-mb 100 --reads 2000000)
elif [ "$CONFIG" = shallow ]; then
  SIZE=(--genome-mb 300 --reads 3000000 --dispersion 0.4)
else
  SIZE=(--genome-mb 1000 --reads 20000000)
fi

one_seed() {
  local seed=$1 dir=$SCRATCH/$CONFIG/seed$1
  if [ "$FRESH" = 1 ] || [ ! -s "$dir/simulation.json" ]; then
    rm -rf "$dir"
    /usr/bin/time -f "simulate.py seed $seed: %e s, %M kB" \
        /usr/bin/python3 "$HERE/simulate.py" "$dir" "${SIZE[@]}" --seed "$seed" --control
  fi
  if [ -n "$ONLY" ]; then
    "$HERE/run-callers.sh" "$dir" --build "$BUILD" --threads "$THREADS" --only "$ONLY"
  else
    rm -rf "$dir/callers"
    "$HERE/run-callers.sh" "$dir" --build "$BUILD" --threads "$THREADS"
  fi
}

started=$(date -u '+%Y-%m-%d %H:%M UTC')
dirs=()
failed=0
running=0
for seed in $SEEDS; do
  dirs+=("$SCRATCH/$CONFIG/seed$seed")
  if [ "$JOBS" = 1 ]; then
    one_seed "$seed" || failed=1
  else
    mkdir -p "$SCRATCH/$CONFIG"
    one_seed "$seed" > "$SCRATCH/$CONFIG/seed$seed.log" 2>&1 &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then wait -n || failed=1; running=$((running - 1)); fi
  fi
done
while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done

OUT=$HERE/results-$CONFIG
{
  echo "### Configuration \`$CONFIG\`"
  echo
  echo "- machine: $(nproc) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), $(free -g | awk '/Mem:/ { print $2 }') GB"
  echo "- build: $BUILD at commit $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || cat "$ROOT/COMMIT" 2>/dev/null); started $started"
  echo "- tools: macs2 $(macs2 --version 2>&1 | awk '{ print $2 }'), ChromHMM $(dpkg-query -W -f '${Version}' chromhmm 2>/dev/null), snakemake $(snakemake --version), samtools $(samtools --version | awk 'NR == 1 { print $2 }')"
  echo "- genomes: simulate.py ${SIZE[*]} --control, seeds $SEEDS; callers with --threads $THREADS, $JOBS seed(s) at a time"
  echo "- command: bench/truth/run.sh $([ "$CONFIG" != full ] && echo "--$CONFIG ")--seeds \"$SEEDS\" --threads $THREADS --jobs $JOBS$([ -n "$ONLY" ] && echo " --only $ONLY (the other callers' figures from an earlier run on the same genomes)")"
  echo
  /usr/bin/python3 "$HERE/evaluate.py" "${dirs[@]}" --json "$OUT.json"
} > "$OUT.md"
echo "run.sh: wrote $OUT.md and $OUT.json" >&2
exit "$failed"
