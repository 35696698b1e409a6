#!/usr/bin/env bash
# The differential benchmark end to end for one configuration: for each seed
# a simulated pair of conditions (simulate.py), every caller on its BAMs
# (run-callers.sh), then the figures of all seeds together (evaluate.py) in
# bench/differential/results-<config>.md and .json.
#
#   standard: 300 Mb, 7.5-12.5 M reads a library, A with 2 replicates and B
#             with 3, an input per condition, B's mark at 0.5x against the
#             spike-in (about 12-15 minutes a seed on 4 cores)
#   quick:    100 Mb, 2-4 M reads a library (a few minutes a seed)
# --simulate adds options of simulate.py (and names the configuration with
# --config), for example --config replicate-inputs --simulate "--inputs replicate".
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
CONFIG=standard
BUILD=$ROOT/build
THREADS=4
SEEDS="1 2 3"
SCRATCH=/tmp/tessel-differential
FRESH=0
ONLY=""
EXTRA=""

usage() {
  cat <<USAGE
usage: bench/differential/run.sh [--quick] [--config NAME --simulate "OPTIONS"] [--seeds "S ..."]
                                 [--build DIR] [--threads N] [--scratch DIR] [--fresh] [--only LIST]
  --quick          100 Mb and 2-4 M reads a library (default: 300 Mb and 7.5-12.5 M)
  --config NAME    the configuration's name in the results' file names (default standard)
  --simulate OPTS  more options of simulate.py, after those of the size
  --seeds LIST     the simulations' seeds (default "1 2 3")
  --build DIR      the build folder the workflow runs (default $ROOT/build)
  --threads N      threads of each caller run (default 4)
  --scratch DIR    simulated pairs and the callers' outputs (default /tmp/tessel-differential),
                   in DIR/<config>/seed<S>; a pair already there is reused
  --fresh          simulate the pairs again
  --only LIST      run only these callers (comma-separated), keeping the others' results
USAGE
}

while [ $# -gt 0 ]; do
  case $1 in
    --quick) CONFIG=quick; shift ;;
    --config) CONFIG=${2:?--config needs a name}; shift 2 ;;
    --simulate) EXTRA=${2?--simulate needs options}; shift 2 ;;
    --seeds) SEEDS=${2:?--seeds needs a list}; shift 2 ;;
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --threads) THREADS=${2:?--threads needs a number}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --fresh) FRESH=1; shift ;;
    --only) ONLY=${2:?--only needs a list}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage >&2; exit 1 ;;
  esac
done
case $CONFIG in *[!A-Za-z0-9_-]*|'') echo "run.sh: --config $CONFIG: letters, digits, - and _" >&2; exit 1 ;; esac
if [ "$CONFIG" = quick ]; then
  SIZE=(--genome-mb 100 --reads-low 2000000 --reads-high 4000000)
else
  SIZE=(--genome-mb 300 --reads-low 7500000 --reads-high 12500000)
fi
# shellcheck disable=SC2206
SIZE+=($EXTRA)

one_seed() {
  local seed=$1 dir=$SCRATCH/$CONFIG/seed$1
  if [ "$FRESH" = 1 ] || [ ! -s "$dir/simulation.json" ]; then
    rm -rf "$dir"
    /usr/bin/time -f "simulate.py seed $seed: %e s, %M kB" \
        /usr/bin/python3 "$HERE/simulate.py" "$dir" "${SIZE[@]}" --seed "$seed" --threads "$THREADS"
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
for seed in $SEEDS; do
  dirs+=("$SCRATCH/$CONFIG/seed$seed")
  one_seed "$seed" || failed=1
done

OUT=$HERE/results-$CONFIG
{
  echo "### Configuration \`$CONFIG\`"
  echo
  echo "- machine: $(nproc) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), $(free -g | awk '/Mem:/ { print $2 }') GB"
  echo "- commit $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown); started $started"
  echo "- tools: macs2 $(macs2 --version 2>&1 | awk '{ print $2 }'), ChromHMM $(dpkg-query -W -f '${Version}' chromhmm 2>/dev/null), edgeR $(dpkg-query -W -f '${Version}' r-bioc-edger 2>/dev/null), DESeq2 $(dpkg-query -W -f '${Version}' r-bioc-deseq2 2>/dev/null), R $(dpkg-query -W -f '${Version}' r-base-core 2>/dev/null), samtools $(samtools --version | awk 'NR == 1 { print $2 }')"
  echo "- pairs: simulate.py ${SIZE[*]}, seeds $SEEDS; callers with --threads $THREADS"
  echo "- command: bench/differential/run.sh $([ "$CONFIG" = quick ] && echo "--quick ")$([ "$CONFIG" != quick ] && [ "$CONFIG" != standard ] && echo "--config $CONFIG ")$([ -n "$EXTRA" ] && echo "--simulate \"$EXTRA\" ")--seeds \"$SEEDS\" --threads $THREADS$([ -n "$ONLY" ] && echo " --only $ONLY (the other callers' figures from an earlier run on the same pairs)")"
  echo
  /usr/bin/python3 "$HERE/evaluate.py" "${dirs[@]}" --json "$OUT.json"
} > "$OUT.md"
echo "run.sh: wrote $OUT.md and $OUT.json" >&2
exit "$failed"
