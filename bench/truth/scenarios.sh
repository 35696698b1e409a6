#!/usr/bin/env bash
# The simulated scenarios, each nuisance alone and all together: for each
# scenario and seed a genome with a control (simulate.py), the callers on
# its BAMs treatment alone and with the control (run-callers.sh --only), the
# figures of each scenario (evaluate.py), and one table over the scenarios
# (scenario_table.py) in bench/truth/scenarios-<size>.md and .json.
#
# Sizes, at the same depth a bp (20 M reads a Gb):
#   quick: 250 Mb, 5 M reads a sample (a few minutes a scenario)
#   full:  1 Gb, 20 M reads a sample
# Scenarios (simulate.py's options; its docstring has each):
#   plain            the default genome
#   drift            the wave at periods of 20-100 kb, at most +-35 % (sd about 14 %), shared with the control
#   drift-field      a random drift instead: the correlated field at 20-100 kb, log sd 0.35, shared
#   field            overdispersion correlated over 5-20 kb (log sd 0.45), the treatment's alone
#   field-shared     the same field in treatment and control
#   shallow-control  a control of a quarter of the treatment's reads
#   mb-domains       domains of 0.5-3 Mb (8 % of the genome)
#   sharp            sharp peaks of 0.5-3 kb at 5-20x (1 % of the genome) besides the domains
#   low-depth        a tenth of the reads (2 M a Gb)
#   sparse           10,000 reads on a 10 Mb genome (either size)
#   all              drift, field-shared, shallow-control, sharp, and domains of 1 kb-3 Mb (5 %)
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SIZE=quick
BUILD=$ROOT/build
THREADS=3
JOBS=2
SEEDS="1"
SCRATCH=/tmp/tessel-answers/scenarios
FRESH=0
ALL_SCENARIOS="plain drift drift-field field field-shared shallow-control mb-domains sharp low-depth sparse all"
SCENARIOS=$ALL_SCENARIOS
CALLERS=ours-domain-alone,ours-domain-control,chromhmm-alone,chromhmm-control,macs2-alone,macs2-control
OUT=""

usage() {
  cat <<USAGE
usage: bench/truth/scenarios.sh [--full] [--scenarios "A B ..."] [--seeds "S ..."] [--build DIR]
                                [--threads N] [--jobs K] [--only LIST] [--scratch DIR] [--fresh] [--out PREFIX]
  --full           1 Gb and 20 M reads a sample (default: 250 Mb and 5 M)
  --scenarios LIST of: $ALL_SCENARIOS (default all)
  --seeds LIST     the simulations' seeds (default "$SEEDS")
  --build DIR      the build folder the workflow runs (default $ROOT/build)
  --threads N      snakemake --cores and ChromHMM -p of each caller (default $THREADS)
  --jobs K         genomes run side by side (default $JOBS)
  --only LIST      the callers (default $CALLERS)
  --scratch DIR    genomes and callers' outputs in DIR/<size>/<scenario>/seed<S> (default $SCRATCH);
                   a genome already there is reused, its callers run again
  --fresh          simulate the genomes again
  --out PREFIX     the tables in PREFIX.md and every figure in PREFIX.json
                   (default bench/truth/scenarios-<size>)
USAGE
}

while [ $# -gt 0 ]; do
  case $1 in
    --full) SIZE=full; shift ;;
    --scenarios) SCENARIOS=${2:?--scenarios needs a list}; shift 2 ;;
    --seeds) SEEDS=${2:?--seeds needs a list}; shift 2 ;;
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --threads) THREADS=${2:?--threads needs a number}; shift 2 ;;
    --jobs) JOBS=${2:?--jobs needs a number}; shift 2 ;;
    --only) CALLERS=${2:?--only needs a list}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --fresh) FRESH=1; shift ;;
    --out) OUT=${2:?--out needs a prefix}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "scenarios.sh: unknown argument $1" >&2; usage >&2; exit 1 ;;
  esac
done
case $JOBS in ''|*[!0-9]*|0) echo "scenarios.sh: --jobs $JOBS: a whole number from 1" >&2; exit 1 ;; esac
BUILD=$(cd "$BUILD" && pwd) || { echo "scenarios.sh: no build folder $BUILD" >&2; exit 1; }
OUT=${OUT:-$HERE/scenarios-$SIZE}
if [ "$SIZE" = full ]; then MB=1000 READS=20000000; else MB=250 READS=5000000; fi

# options SCENARIO: simulate.py's size and nuisance options of the scenario.
options() {
  local size=(--genome-mb "$MB" --reads "$READS")
  case $1 in
    plain) echo "${size[*]}" ;;
    drift) echo "${size[*]} --wave-periods 20000,100000 --wave-amplitude 0.35" ;;
    drift-field) echo "${size[*]} --field-sd 0.35 --field-length 20000,100000 --field-shared" ;;
    field) echo "${size[*]} --field-sd 0.45" ;;
    field-shared) echo "${size[*]} --field-sd 0.45 --field-shared" ;;
    shallow-control) echo "${size[*]} --control-reads $((READS / 4))" ;;
    mb-domains) echo "${size[*]} --domain-widths 500000,3000000 --domain-share 0.08" ;;
    sharp) echo "${size[*]} --sharp-share 0.01" ;;
    low-depth) echo "--genome-mb $MB --reads $((READS / 10))" ;;
    sparse) echo "--genome-mb 10 --reads 10000" ;;
    all) echo "${size[*]} --wave-periods 20000,100000 --wave-amplitude 0.35 --field-sd 0.45 --field-shared" \
              "--control-reads $((READS / 4)) --sharp-share 0.01 --domain-widths 1000,3000000 --domain-share 0.05" ;;
    *) return 1 ;;
  esac
}
for scenario in $SCENARIOS; do
  options "$scenario" > /dev/null || { echo "scenarios.sh: unknown scenario $scenario (one of $ALL_SCENARIOS)" >&2; exit 1; }
done

one_genome() {
  local scenario=$1 seed=$2 dir=$SCRATCH/$SIZE/$1/seed$2
  if [ "$FRESH" = 1 ] || [ ! -s "$dir/simulation.json" ]; then
    rm -rf "$dir"
    # shellcheck disable=SC2046
    /usr/bin/time -f "simulate.py $scenario seed $seed: %e s, %M kB" \
        /usr/bin/python3 "$HERE/simulate.py" "$dir" $(options "$scenario") --seed "$seed" --control \
        --threads "$THREADS"
  fi
  rm -rf "$dir/callers"
  "$HERE/run-callers.sh" "$dir" --build "$BUILD" --threads "$THREADS" --only "$CALLERS"
}

started=$(date +%s)
mkdir -p "$SCRATCH/$SIZE"
failed=0 running=0
for scenario in $SCENARIOS; do
  for seed in $SEEDS; do
    one_genome "$scenario" "$seed" > "$SCRATCH/$SIZE/$scenario.seed$seed.log" 2>&1 &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then wait -n || failed=1; running=$((running - 1)); fi
  done
done
while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done
elapsed=$(( $(date +%s) - started ))

tables=()
for scenario in $SCENARIOS; do
  dirs=()
  for seed in $SEEDS; do dirs+=("$SCRATCH/$SIZE/$scenario/seed$seed"); done
  /usr/bin/python3 "$HERE/evaluate.py" "${dirs[@]}" --markdown "$SCRATCH/$SIZE/$scenario.md" \
      --json "$SCRATCH/$SIZE/$scenario.json" || failed=1
  tables+=("$scenario=$SCRATCH/$SIZE/$scenario.json")
done
{
  echo "### Scenarios \`$SIZE\`"
  echo
  echo "- machine: $(nproc) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), $(free -g | awk '/Mem:/ { print $2 }') GB"
  echo "- build: $BUILD$(git -C "$ROOT" rev-parse --short HEAD >/dev/null 2>&1 && echo "; the scripts at $(git -C "$ROOT" rev-parse --short HEAD)"); $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- tools: macs2 $(macs2 --version 2>&1 | awk '{ print $2 }'), ChromHMM $(dpkg-query -W -f '${Version}' chromhmm 2>/dev/null), snakemake $(snakemake --version), samtools $(samtools --version | awk 'NR == 1 { print $2 }')"
  echo "- command: bench/truth/scenarios.sh$([ "$SIZE" = full ] && echo " --full") --scenarios \"$SCENARIOS\" --seeds \"$SEEDS\" --threads $THREADS --jobs $JOBS; $elapsed s in all"
  echo "- genomes: simulate.py --genome-mb $MB --reads $READS --control and each scenario's options (bench/truth/scenarios.sh); every table of a scenario in $SCRATCH/$SIZE/<scenario>.md"
  echo
  /usr/bin/python3 "$HERE/scenario_table.py" "${tables[@]}" --json "$OUT.json"
} > "$OUT.md"
echo "scenarios.sh: wrote $OUT.md and $OUT.json ($elapsed s)" >&2
exit "$failed"
