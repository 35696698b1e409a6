#!/usr/bin/env bash
# Runs every caller on the BAMs that bench/truth/simulate.py wrote into OUTDIR,
# each as one job from the BAM, timed by /usr/bin/time -v (Debian package time):
#
#   ours-<mode>-<sample>   the workflow (workflow/Snakefile of this repository)
#                          with parameters: fit, fragment_length: auto, mode
#                          posterior or sampled (seed 1); sample "alone" is a
#                          bam: sample, "control" a treatment:/control: sample
#   ours-domain-<sample>   the same workflow with its defaults for alignments:
#                          the domain model (tesseldomain), parameters fit,
#                          mode posterior, in bins of 1 kb (bin_size: 1000);
#                          ours-domain200-<sample> in bins of 200 bp;
#                          ours-domain-sampled-<sample> with mode sampled
#                          (seed 1), 1 kb
#   macs2-<sample>         macs2 callpeak --broad, -g the genome's length, with
#                          -c control.bam for "control"; defaults otherwise
#   chromhmm-<sample>      ChromHMM BinarizeBam -b 200 (-c for "control"), then
#                          LearnModel with 2 states and -printposterior
#
# Each caller writes into OUTDIR/callers/<caller>/; OUTDIR/callers/times.tsv
# holds caller, wall seconds, user and system seconds, peak RSS (kB: the largest
# single process of the job), status and the command. A caller that fails is
# recorded with its status and the others still run; the script then ends
# with status 1.
set -uo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
THREADS=4
ONLY=""

usage() {
  cat <<USAGE
usage: bench/truth/run-callers.sh OUTDIR [--build DIR] [--threads N] [--only LIST]
  --build DIR    the build folder whose programs the workflow runs (default $ROOT/build)
  --threads N    snakemake --cores and ChromHMM -p (default 4; macs2 has one thread)
  --only LIST    comma-separated caller names to run (default: all of them)
USAGE
}

OUTDIR=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --threads) THREADS=${2:?--threads needs a number}; shift 2 ;;
    --only) ONLY=${2:?--only needs a list}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "run-callers.sh: unknown option $1" >&2; usage >&2; exit 1 ;;
    *) [ -z "$OUTDIR" ] || { echo "run-callers.sh: one OUTDIR, got $OUTDIR and $1" >&2; exit 1; }
       OUTDIR=$1; shift ;;
  esac
done
[ -n "$OUTDIR" ] || { usage >&2; exit 1; }
case $THREADS in ''|*[!0-9]*|0) echo "run-callers.sh: --threads $THREADS: a whole number from 1" >&2; exit 1 ;; esac
OUTDIR=$(cd "$OUTDIR" && pwd) || exit 1
BUILD=$(cd "$BUILD" && pwd) || { echo "run-callers.sh: no build folder $BUILD" >&2; exit 1; }
for file in treatment.bam genome.sizes; do
  [ -s "$OUTDIR/$file" ] || { echo "run-callers.sh: $OUTDIR/$file is missing (run simulate.py first)" >&2; exit 1; }
done
for program in tessel tesselminus tesselregions tesselbin tesselfit tesseldomain; do
  [ -x "$BUILD/$program" ] || { echo "run-callers.sh: $BUILD/$program is not built" >&2; exit 1; }
done
for tool in snakemake macs2 ChromHMM samtools /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run-callers.sh: $tool is not installed (see bench/truth/README.md)" >&2; exit 1; }
done

CONTROL=0
[ -s "$OUTDIR/control.bam" ] && CONTROL=1
CALLERS=$OUTDIR/callers
mkdir -p "$CALLERS"
TIMES=$CALLERS/times.tsv
[ -s "$TIMES" ] || printf 'caller\twall_s\tuser_s\tsys_s\tmax_rss_kb\tstatus\tcommand\n' > "$TIMES"
GENOME_SIZE=$(awk '{ s += $2 } END { print s }' "$OUTDIR/genome.sizes")
FAILED=0

wanted() {
  [ -z "$ONLY" ] && return 0
  case ",$ONLY," in *",$1,"*) return 0 ;; esac
  return 1
}

# shellcheck source=../timed-job.sh
source "$ROOT/bench/timed-job.sh"

# ours MODE SAMPLE [domain [BINSIZE]]: the workflow's default for alignments
# is the domain model (parameters fit, mode posterior), here in bins of 1 kb
# (ours-domain-*) and of 200 bp (ours-domain200-*); the first rows of each
# sample run the count and difference models (model: count / difference).
ours() {
  local mode=$1 sample=$2 model=${3:-} bin=${4:-200}
  local name=ours-$mode-$sample
  [ "$model" = domain ] && name=ours-domain$([ "$bin" = 1000 ] || echo "$bin")-$sample
  [ "$model" = domain ] && [ "$mode" = sampled ] && name=ours-domain-sampled-$sample
  wanted "$name" || return 0
  local dir=$CALLERS/$name
  rm -rf "$dir"; mkdir -p "$dir"
  {
    echo "bin_size: $bin"
    echo "fragment_length: auto"
    echo "mode: $mode"
    [ "$mode" = sampled ] && echo "seed: 1"
    echo "output: results"
    echo "programs: {tessel: $BUILD/tessel, tesselminus: $BUILD/tesselminus, tesselregions: $BUILD/tesselregions, tesselbin: $BUILD/tesselbin, tesselfit: $BUILD/tesselfit, tesseldomain: $BUILD/tesseldomain}"
    echo "samples:"
    echo "  $sample:"
    if [ "$sample" = alone ]; then
      echo "    bam: $OUTDIR/treatment.bam"
    else
      echo "    treatment: $OUTDIR/treatment.bam"
      echo "    control: $OUTDIR/control.bam"
    fi
    if [ "$model" = domain ]; then
      # The domain model's defaults: parameters fit, mode posterior.
      [ "$mode" = sampled ] && echo "    mode: sampled"
    else
      echo "    model: $([ "$sample" = alone ] && echo count || echo difference)"
      echo "    parameters: fit"
    fi
  } > "$CALLERS/$name.yaml"
  timed "$name" snakemake -s "$ROOT/workflow/Snakefile" --directory "$dir" --cores "$THREADS" \
      --configfile "$CALLERS/$name.yaml"
  # timed empties the folder first: the configuration is kept beside it.
  mv "$CALLERS/$name.yaml" "$dir/config.yaml"
}

macs2_run() {
  local sample=$1 name=macs2-$1
  wanted "$name" || return 0
  local control=()
  [ "$sample" = control ] && control=(-c "$OUTDIR/control.bam")
  timed "$name" macs2 callpeak -t "$OUTDIR/treatment.bam" "${control[@]}" -f BAM -g "$GENOME_SIZE" \
      --broad -n "$sample" --outdir .
}

chromhmm_run() {
  local sample=$1 name=chromhmm-$1
  wanted "$name" || return 0
  local control_dir=() row="sim	mark	treatment.bam"
  if [ "$sample" = control ]; then
    control_dir=(-c "$OUTDIR")
    row="$row	control.bam"
  fi
  local dir=$CALLERS/$name
  # The cell-mark table sits beside the folder that timed empties.
  printf '%s\n' "$row" > "$CALLERS/$name.cellmarks"
  timed "$name" bash -c 'set -e
      ChromHMM BinarizeBam -b 200 "${@:4}" "$1" "$2" "$3" binarized
      ChromHMM LearnModel -b 200 -p '"$THREADS"' -printposterior -nobrowser -noenrich -noautoopen \
          binarized model 2 sim' \
      chromhmm "$OUTDIR/genome.sizes" "$OUTDIR" "$CALLERS/$name.cellmarks" "${control_dir[@]}"
  mv "$CALLERS/$name.cellmarks" "$dir/cellmarks.txt"
}

for mode in posterior sampled; do
  ours "$mode" alone
  [ "$CONTROL" = 1 ] && ours "$mode" control
done
ours posterior alone domain 1000
[ "$CONTROL" = 1 ] && ours posterior control domain 1000
ours posterior alone domain 200
[ "$CONTROL" = 1 ] && ours posterior control domain 200
ours sampled alone domain 1000
[ "$CONTROL" = 1 ] && ours sampled control domain 1000
macs2_run alone
[ "$CONTROL" = 1 ] && macs2_run control
chromhmm_run alone
[ "$CONTROL" = 1 ] && chromhmm_run control
cut -f 1-6 "$TIMES" | column -t >&2
exit "$FAILED"
