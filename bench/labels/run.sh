#!/usr/bin/env bash
# The label-error bench: every caller on the labelled ChIP-seq coverage of
# /work/shared/labels (read there, never copied into the repository), each
# sample on its own, then the label error per sample, per set and overall
# (labelerror.py) into bench/labels/results.md and .json (--out).
#
# Callers (--caller, comma-separated; default all):
#   ours-coverage          the workflow as README tells a user with a coverage
#                          track: a coverage: sample of the pile-up itself
#                          (bin_size 1000; the read length tesselbin
#                          estimates), the domain model by default (fit,
#                          posterior)
#   ours-coverage-sampled  the same, mode sampled, seed 1
#   ours-bedgraph          the route README gave before the coverage: key: a
#                          bedgraph: sample of the 200 bp reads, parameters:
#                          fit (the count model, tessel), mode posterior
#   ours-domain            the domain model by hand: tesselbin --bedgraph
#                          --bin-size 1000, tesselfit domain, tesseldomain
#                          --posterior --regions, tesselregions to BED
#   chromhmm               ChromHMM BinarizeSignal of the same 200 bp reads
#                          (its Poisson threshold against the span's mean),
#                          LearnModel with 2 states; the foreground is the
#                          state of higher emission
#   macs2-broad            macs2 bdgcmp -m qpois of the pile-up against its
#                          flat mean, then bdgbroadcall -c 1.301 -C 1 (q 0.05
#                          and 0.1, as callpeak --broad)
#   macs2-peak             the same q-values, bdgpeakcall -c 1.301
# coverage.py says how the reads of a bin come from the pile-up.
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build
LABELS=/work/shared/labels
SCRATCH=/tmp/tessel-answers/labels
OUT=$HERE/results
JOBS=4
ALL=ours-coverage,ours-coverage-sampled,ours-bedgraph,ours-domain,chromhmm,macs2-broad,macs2-peak
CALLERS=$ALL

usage() {
  cat <<USAGE
usage: bench/labels/run.sh [--build DIR] [--caller LIST] [--labels DIR] [--scratch DIR] [--out PREFIX] [--jobs K]
  --build DIR      the programs' build folder (default $ROOT/build)
  --caller LIST    comma-separated, of: $ALL (default all)
  --labels DIR     the labelled sets (default $LABELS)
  --scratch DIR    inputs and the callers' outputs (default $SCRATCH), emptied first
  --out PREFIX     the tables in PREFIX.md, every figure in PREFIX.json (default $OUT)
  --jobs K         samples run side by side, one core each (default $JOBS)
USAGE
}

while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --caller) CALLERS=${2:?--caller needs a list}; shift 2 ;;
    --labels) LABELS=${2:?--labels needs a folder}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --out) OUT=${2:?--out needs a prefix}; shift 2 ;;
    --jobs) JOBS=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage >&2; exit 1 ;;
  esac
done
case $JOBS in ''|*[!0-9]*|0) echo "run.sh: --jobs $JOBS: a whole number from 1" >&2; exit 1 ;; esac
for caller in ${CALLERS//,/ }; do
  case ",$ALL," in *",$caller,"*) ;; *) echo "run.sh: unknown caller $caller (one of $ALL)" >&2; exit 1 ;; esac
done
BUILD=$(cd "$BUILD" && pwd) || { echo "run.sh: no build folder $BUILD" >&2; exit 1; }
for program in tessel tesselbin tesselfit tesseldomain tesselregions; do
  [ -x "$BUILD/$program" ] || { echo "run.sh: $BUILD/$program is not built" >&2; exit 1; }
done
for tool in snakemake macs2 ChromHMM /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed (bench/packages.txt)" >&2; exit 1; }
done
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"

wanted() { case ",$CALLERS," in *",$1,"*) return 0 ;; esac; return 1; }

# shifted OFFSET: BED on the span's coordinates to the labels' (first three
# columns; track lines dropped).
shifted() { awk -v o="$1" 'BEGIN { OFS = "\t" } !/^(track|browser|#)/ && NF >= 3 { print $1, $2 + o, $3 + o }'; }

# ours_workflow DIR NAME MODE CHROM OFFSET: the workflow on one sample, a
# coverage: track in 1 kb bins (the domain model) or, for ours-bedgraph, a
# bedgraph: of the 200 bp reads (the count model).
ours_workflow() {
  local dir=$1 name=$2 mode=$3 chrom=$4 offset=$5
  local work=$dir/work/$name
  mkdir -p "$work"
  {
    if [ "$name" = ours-bedgraph ]; then echo "bin_size: 200"; else echo "bin_size: 1000"; fi
    echo "sizes: $dir/sizes.txt"
    echo "output: results"
    [ "$mode" = sampled ] && echo "seed: 1"
    echo "programs: {tessel: $BUILD/tessel, tesselminus: $BUILD/tesselminus, tesselregions: $BUILD/tesselregions, tesselbin: $BUILD/tesselbin, tesselfit: $BUILD/tesselfit, tesseldomain: $BUILD/tesseldomain}"
    echo "samples:"
    echo "  coverage:"
    if [ "$name" = ours-bedgraph ]; then
      echo "    bedgraph: $dir/counts200.bedGraph"
      echo "    parameters: fit"
    else
      echo "    coverage: $dir/coverage.bedGraph"
    fi
    echo "    mode: $mode"
  } > "$work/config.yaml"
  snakemake -s "$ROOT/workflow/Snakefile" --directory "$work" --cores 1 --configfile "$work/config.yaml" \
      > "$work/run.log" 2>&1 &&
  zcat -f "$work/results/coverage.regions.bed.gz" | shifted "$offset" > "$dir/$name.bed"
}

ours_domain() {
  local dir=$1 chrom=$2 offset=$3 work=$1/work/ours-domain
  mkdir -p "$work"
  "$BUILD/tesselbin" --quiet --bedgraph --bin-size 1000 --sizes "$dir/sizes.txt" -o "$work/observations" \
      "$dir/counts1000.bedGraph" > "$work/run.log" 2>&1 &&
  "$BUILD/tesselfit" --threads 1 domain "$work/fitted.params" "$work/observations" >> "$work/run.log" 2>&1 &&
  "$BUILD/tesseldomain" --posterior --regions "$work/regions.tsv" -- "$work/fitted.params" "$work/observations" \
      "$chrom" "$work/result" >> "$work/run.log" 2>&1 &&
  "$BUILD/tesselregions" --probabilities "$work/regions.tsv" -o "$work/regions.bed" -- "$work/result" \
      >> "$work/run.log" 2>&1 &&
  shifted "$offset" < "$work/regions.bed" > "$dir/ours-domain.bed"
}

chromhmm() {
  local dir=$1 offset=$2 work=$1/work/chromhmm
  mkdir -p "$work"
  { ChromHMM BinarizeSignal "$dir/signal" "$work/binarized" &&
    ChromHMM LearnModel -b 200 -p 1 -nobrowser -noenrich -noautoopen "$work/binarized" "$work/model" 2 span
  } > "$work/run.log" 2>&1 || return
  local state
  state=$(awk 'NR > 1 { if ($2 > best) { best = $2; state = $1 } } END { print state }' "$work/model/emissions_2.txt") &&
  awk -v s="E$state" '$4 == s' "$work/model/"*_2_segments.bed | shifted "$offset" > "$dir/chromhmm.bed"
}

macs2_calls() {
  local dir=$1 kind=$2 offset=$3 work=$1/work/macs2-$2
  mkdir -p "$work"
  { macs2 bdgcmp -t "$dir/coverage.bedGraph" -c "$dir/lambda.bedGraph" -m qpois -o "$work/q.bedGraph" &&
    if [ "$kind" = broad ]; then
      macs2 bdgbroadcall -i "$work/q.bedGraph" -c 1.301 -C 1 -o "$work/regions.bed"
    else
      macs2 bdgpeakcall -i "$work/q.bedGraph" -c 1.301 -o "$work/regions.bed"
    fi
  } > "$work/run.log" 2>&1 &&
  shifted "$offset" < "$work/regions.bed" > "$dir/macs2-$kind.bed"
}

# timed DIR CALLER COMMAND...: the caller's wall seconds into DIR/times.tsv; a
# failed caller leaves no regions (and so is not counted), its log kept.
timed() {
  local dir=$1 caller=$2; shift 2
  local start status=0
  start=$(date +%s.%N)
  "$@" || status=$?
  awk -v c="$caller" -v s="$start" -v e="$(date +%s.%N)" -v st="$status" \
      'BEGIN { printf "%s\t%.2f\t%d\n", c, e - s, st }' >> "$dir/times.tsv"
  if [ "$status" != 0 ]; then
    rm -f "$dir/$caller.bed"
    echo "run.sh: $caller failed on $dir (status $status; $dir/work/$caller/run.log)" >&2
    return 1
  fi
}

one_sample() {
  local dir=$1 chrom offset failed=0
  read -r chrom offset _ < "$dir/span.tsv"
  : > "$dir/times.tsv"
  wanted ours-coverage && { timed "$dir" ours-coverage ours_workflow "$dir" ours-coverage posterior "$chrom" "$offset" || failed=1; }
  wanted ours-coverage-sampled && { timed "$dir" ours-coverage-sampled ours_workflow "$dir" ours-coverage-sampled sampled "$chrom" "$offset" || failed=1; }
  wanted ours-bedgraph && { timed "$dir" ours-bedgraph ours_workflow "$dir" ours-bedgraph posterior "$chrom" "$offset" || failed=1; }
  wanted ours-domain && { timed "$dir" ours-domain ours_domain "$dir" "$chrom" "$offset" || failed=1; }
  wanted chromhmm && { timed "$dir" chromhmm chromhmm "$dir" "$offset" || failed=1; }
  wanted macs2-broad && { timed "$dir" macs2-broad macs2_calls "$dir" broad "$offset" || failed=1; }
  wanted macs2-peak && { timed "$dir" macs2-peak macs2_calls "$dir" peak "$offset" || failed=1; }
  return "$failed"
}

started=$(date +%s)
for set in "$LABELS"/*/; do
  set=${set%/}
  /usr/bin/python3 "$HERE/coverage.py" "$set" "$SCRATCH/$(basename "$set")"
done
failed=0 running=0
for dir in "$SCRATCH"/*/*/; do
  one_sample "${dir%/}" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n || failed=1; running=$((running - 1)); fi
done
while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done
elapsed=$(( $(date +%s) - started ))

{
  echo "### Label error on the labelled coverage"
  echo
  echo "- machine: $(nproc) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), $(free -g | awk '/Mem:/ { print $2 }') GB"
  echo "- build: $BUILD$(git -C "$ROOT" rev-parse --short HEAD >/dev/null 2>&1 && echo "; the scripts at $(git -C "$ROOT" rev-parse --short HEAD)"); $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- tools: macs2 $(macs2 --version 2>&1 | awk '{ print $2 }'), ChromHMM $(dpkg-query -W -f '${Version}' chromhmm 2>/dev/null), snakemake $(snakemake --version)"
  echo "- command: bench/labels/run.sh --caller $CALLERS --jobs $JOBS; $elapsed s in all"
  echo "- spans and read lengths: $(for set in "$SCRATCH"/*/; do
      cat "$set"*/span.tsv | awk -v set="$(basename "$set")" '
          { lo = (NR == 1 || $2 < lo) ? $2 : lo; hi = ($2 + $3 > hi) ? $2 + $3 : hi; length_ = $4 }
          END { printf "%s %s:%d-%d (%d bp reads, %d samples); ", set, $1, lo, hi, length_, NR }'
    done)"
  echo "- wall seconds a sample, mean over the samples: $(cat "$SCRATCH"/*/*/times.tsv | awk '{ t[$1] += $2; n[$1]++ } END { for (c in t) printf "%s %.1f; ", c, t[c] / n[c] }')"
  echo
  /usr/bin/python3 "$HERE/labelerror.py" "$SCRATCH" --json "$OUT.json"
} > "$OUT.md"
echo "run.sh: wrote $OUT.md and $OUT.json ($elapsed s)" >&2
exit "$failed"
