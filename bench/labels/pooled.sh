#!/usr/bin/env bash
# One fit a set against one fit a sample, on the labelled coverage of
# /work/shared/labels (read there, never copied). For each set:
#   per sample   each sample's own fit, as run.sh's ours-domain and chromhmm do;
#   pooled       one fit on all samples of the set together, then every sample
#                called with that one fitted model.
# Models (callers in the tables):
#   ours-domain[-pooled]   tesselfit domain; tesseldomain --posterior --regions,
#                          tesselregions to BED (run.sh's ours-domain)
#   ours-noise[-pooled]    the same with tesselfit noise; a refused fit leaves
#                          no file (its sample not counted); ours-noise-nocall
#                          counts it as a sample with no region
#   chromhmm[-pooled]      BinarizeSignal of each sample's 200 bp reads as
#                          run.sh (each sample its own threshold); LearnModel
#                          with 2 states on the sample alone, or on the
#                          binarized files of every sample of the set together
# The pooled domain fits see the samples as the chromosomes of one folder of
# tesselbin (chromosome s1, s2, ... the samples in name order), each sample's
# reads and bins as in its own folder.
# The samples' inputs and calls in SCRATCH/sets/<set>/<sample>/, the pooled
# fits in SCRATCH/pooled/<set>/. Writes PREFIX.md (label error by set and sample, the fitted values) and
# PREFIX.json (labelerror.py's figures); default bench/labels/results-pooled.
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build
LABELS=/work/shared/labels
SCRATCH=/tmp/tessel-answers/labels-pooled
OUT=$HERE/results-pooled
JOBS=4

usage() {
  cat <<USAGE
usage: bench/labels/pooled.sh [--build DIR] [--labels DIR] [--scratch DIR] [--out PREFIX] [--jobs K]
  --build DIR      the programs' build folder (default $ROOT/build)
  --labels DIR     the labelled sets (default $LABELS)
  --scratch DIR    inputs and outputs (default $SCRATCH), emptied first
  --out PREFIX     the tables in PREFIX.md, the label figures in PREFIX.json (default $OUT)
  --jobs K         samples run side by side, one core each (default $JOBS)
USAGE
}

while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    --labels) LABELS=${2:?--labels needs a folder}; shift 2 ;;
    --scratch) SCRATCH=${2:?--scratch needs a folder}; shift 2 ;;
    --out) OUT=${2:?--out needs a prefix}; shift 2 ;;
    --jobs) JOBS=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "pooled.sh: unknown argument $1" >&2; usage >&2; exit 1 ;;
  esac
done
case $JOBS in ''|*[!0-9]*|0) echo "pooled.sh: --jobs $JOBS: a whole number from 1" >&2; exit 1 ;; esac
BUILD=$(cd "$BUILD" && pwd) || { echo "pooled.sh: no build folder $BUILD" >&2; exit 1; }
for program in tesselbin tesselfit tesseldomain tesselregions; do
  [ -x "$BUILD/$program" ] || { echo "pooled.sh: $BUILD/$program is not built" >&2; exit 1; }
done
command -v ChromHMM >/dev/null || { echo "pooled.sh: ChromHMM is not installed (bench/packages.txt)" >&2; exit 1; }
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"

shifted() { awk -v o="$1" 'BEGIN { OFS = "\t" } !/^(track|browser|#)/ && NF >= 3 { print $1, $2 + o, $3 + o }'; }

# fit MODEL PARAMS OBSERVATIONS LOG: tesselfit MODEL, its values (describe) beside the file.
fit() {
  "$BUILD/tesselfit" --threads 1 "$1" "$2" "$3" >> "$4" 2>&1 &&
  "$BUILD/tesselfit" describe "$1" "$2" > "$2.values"
}

# call DIR CALLER PARAMS: the sample's domains with a fitted file, to CALLER.bed
# (empty when the model marks no domain on the sample).
call() {
  local dir=$1 caller=$2 params=$3 work=$1/work/$2 chrom offset
  read -r chrom offset _ < "$dir/span.tsv"
  mkdir -p "$work"
  "$BUILD/tesseldomain" --posterior --regions "$work/regions.tsv" -- "$params" "$dir/work/observations" \
      "$chrom" "$work/result" > "$work/run.log" 2>&1 || return
  # a model that marks no domain on the sample calls nothing there: an empty BED
  if [ ! -s "$work/regions.tsv" ]; then : > "$dir/$caller.bed"; return; fi
  "$BUILD/tesselregions" --probabilities "$work/regions.tsv" -o "$work/regions.bed" -- "$work/result" \
      >> "$work/run.log" 2>&1 &&
  shifted "$offset" < "$work/regions.bed" > "$dir/$caller.bed"
}

# chromhmm_segments MODELDIR CELL OFFSET: the foreground state's segments of CELL.
chromhmm_segments() {
  local state
  state=$(awk 'NR > 1 { if ($2 > best) { best = $2; state = $1 } } END { print state }' "$1/emissions_2.txt") &&
  awk -v s="E$state" '$4 == s' "$1/$2_2_segments.bed" | shifted "$3"
}

# one_sample DIR: the sample's bins, its own fits and calls, its binarized reads.
one_sample() {
  local dir=$1 sample chrom offset
  sample=$(basename "$dir")
  read -r chrom offset _ < "$dir/span.tsv"
  mkdir -p "$dir/work/fits" "$dir/work/chromhmm"
  "$BUILD/tesselbin" --quiet --bedgraph --bin-size 1000 --sizes "$dir/sizes.txt" -o "$dir/work/observations" \
      "$dir/counts1000.bedGraph" > "$dir/work/bin.log" 2>&1
  if fit domain "$dir/work/fits/domain.params" "$dir/work/observations" "$dir/work/fits/domain.log"; then
    call "$dir" ours-domain "$dir/work/fits/domain.params" || echo "pooled.sh: ours-domain failed on $dir" >&2
  else
    echo "pooled.sh: $(tail -n 1 "$dir/work/fits/domain.log")" >&2
  fi
  if fit noise "$dir/work/fits/noise.params" "$dir/work/observations" "$dir/work/fits/noise.log"; then
    call "$dir" ours-noise "$dir/work/fits/noise.params" || echo "pooled.sh: ours-noise failed on $dir" >&2
    cp "$dir/ours-noise.bed" "$dir/ours-noise-nocall.bed"
  else
    echo "pooled.sh: $(tail -n 1 "$dir/work/fits/noise.log")" >&2
    : > "$dir/ours-noise-nocall.bed"
  fi
  { ChromHMM BinarizeSignal "$dir/signal" "$dir/work/chromhmm/binarized" &&
    ChromHMM LearnModel -b 200 -p 1 -nobrowser -noenrich -noautoopen "$dir/work/chromhmm/binarized" \
        "$dir/work/chromhmm/model" 2 span &&
    chromhmm_segments "$dir/work/chromhmm/model" "$sample" "$offset" > "$dir/chromhmm.bed"
  } > "$dir/work/chromhmm/run.log" 2>&1 || echo "pooled.sh: chromhmm failed on $dir" >&2
}

# pooled_fits SETDIR: the set's samples as the chromosomes of one folder, both
# domain models fitted on it, and ChromHMM learnt on every sample's binarized
# reads together.
pooled_fits() {
  local set=$1 work=$SCRATCH/pooled/$(basename "$1") k=0 dir
  mkdir -p "$work/binarized"
  : > "$work/sizes.txt"
  : > "$work/counts1000.bedGraph"
  : > "$work/chromosomes.tsv"
  for dir in "$set"/*/; do
    dir=${dir%/}
    k=$((k + 1))
    awk -v c="s$k" 'BEGIN { OFS = "\t" } { print c, $2 }' "$dir/sizes.txt" >> "$work/sizes.txt"
    awk -v c="s$k" 'BEGIN { OFS = "\t" } { $1 = c; print }' "$dir/counts1000.bedGraph" >> "$work/counts1000.bedGraph"
    printf 's%d\t%s\n' "$k" "$(basename "$dir")" >> "$work/chromosomes.tsv"
    cp "$dir/work/chromhmm/binarized/"* "$work/binarized/"
  done
  "$BUILD/tesselbin" --quiet --bedgraph --bin-size 1000 --sizes "$work/sizes.txt" -o "$work/observations" \
      "$work/counts1000.bedGraph" > "$work/bin.log" 2>&1
  fit domain "$work/domain.params" "$work/observations" "$work/domain.log" ||
      echo "pooled.sh: pooled fit of $set: $(tail -n 1 "$work/domain.log")" >&2
  fit noise "$work/noise.params" "$work/observations" "$work/noise.log" ||
      echo "pooled.sh: pooled fit of $set: $(tail -n 1 "$work/noise.log")" >&2
  ChromHMM LearnModel -b 200 -p 1 -nobrowser -noenrich -noautoopen "$work/binarized" "$work/chromhmm" 2 span \
      > "$work/chromhmm.log" 2>&1 || echo "pooled.sh: pooled chromhmm failed on $set" >&2
}

# pooled_calls DIR SETWORK: the sample called with its set's pooled fits.
pooled_calls() {
  local dir=$1 work=$2 offset
  read -r _ offset _ < "$dir/span.tsv"
  if [ -f "$work/domain.params" ]; then call "$dir" ours-domain-pooled "$work/domain.params" || echo "pooled.sh: ours-domain-pooled failed on $dir" >&2; fi
  if [ -f "$work/noise.params" ]; then call "$dir" ours-noise-pooled "$work/noise.params" || echo "pooled.sh: ours-noise-pooled failed on $dir" >&2; fi
  if [ -f "$work/chromhmm/emissions_2.txt" ]; then
    chromhmm_segments "$work/chromhmm" "$(basename "$dir")" "$offset" > "$dir/chromhmm-pooled.bed" ||
        echo "pooled.sh: chromhmm-pooled failed on $dir" >&2
  fi
}

# in_parallel FUNCTION DIR...: FUNCTION on each DIR, JOBS at a time.
in_parallel() {
  local function=$1 running=0; shift
  for dir in "$@"; do
    "$function" "${dir%/}" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
  done
  while [ "$running" -gt 0 ]; do wait -n || true; running=$((running - 1)); done
}

started=$(date +%s)
for set in "$LABELS"/*/; do
  set=${set%/}
  /usr/bin/python3 "$HERE/coverage.py" "$set" "$SCRATCH/sets/$(basename "$set")" 2> /dev/null
done
in_parallel one_sample "$SCRATCH"/sets/*/*/
in_parallel pooled_fits "$SCRATCH"/sets/*/
for set in "$SCRATCH"/sets/*/; do
  set=${set%/}
  for dir in "$set"/*/; do pooled_calls "${dir%/}" "$SCRATCH/pooled/$(basename "$set")"; done
done
elapsed=$(( $(date +%s) - started ))

# values ROW PARAMS MODEL: one row of the fitted values' table.
values() {
  local row=$1 file=$2 model=$3
  if [ ! -f "$file.values" ]; then echo "| $row | $model | refused | | | | |"; return; fi
  awk -F'\t' -v row="$row" -v model="$model" '
      { v[$1] = $2 }
      # a switched-off state keeps its last values; its entry probability says so
      function state(name) { return sprintf("%s %.2f%s", name, v[name "_enrichment"], v[name "_enter"] <= 1e-300 ? " off" : "") }
      END {
        if (model == "noise") {
          enrichment = state("weak") "; " state("strong") "; " state("peak")
          spread = sprintf("%.3f over %.0f bp", v["noise_spread"], v["noise correlation length"])
          share = sprintf("%.1f %%", 100 * v["foreground share"])
        } else {
          enrichment = sprintf("%.2f (weaker part at %.2f, share %.2f)", v["enrichment"], v["weak enrichment"], v["weak_share"])
          spread = "-"; share = "-"
        }
        printf "| %s | %s | %s | %.0f | %s | %s | %.3f |\n", row, model, enrichment, v["mean domain length"], spread, share,
            v["background_scale"]
      }' "$file.values"
}

{
  echo "### One fit a set against one fit a sample"
  echo
  echo "- build: $BUILD$(git -C "$ROOT" rev-parse --short HEAD >/dev/null 2>&1 && echo "; the scripts at $(git -C "$ROOT" rev-parse --short HEAD)"); $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- tools: ChromHMM $(dpkg-query -W -f '${Version}' chromhmm 2>/dev/null)"
  echo "- command: bench/labels/pooled.sh --jobs $JOBS; $elapsed s in all"
  echo "- pooled: each set's samples as the chromosomes of one folder (s1, s2, ... in the samples' name order); ChromHMM's LearnModel on every sample's binarized reads together"
  echo
  echo "#### Fitted values"
  echo
  echo "| fit | model | enrichment | mean domain length (bp) | noise spread | foreground share | background scale |"
  echo "|---|---|---|---|---|---|---|"
  for set in "$SCRATCH"/sets/*/; do
    set=${set%/}
    for model in domain noise; do
      for dir in "$set"/*/; do
        dir=${dir%/}
        values "$(basename "$set") $(basename "$dir")" "$dir/work/fits/$model.params" "$model"
      done
      values "$(basename "$set") **pooled**" "$SCRATCH/pooled/$(basename "$set")/$model.params" "$model"
    done
  done
  echo
  /usr/bin/python3 "$HERE/labelerror.py" "$SCRATCH/sets" --json "$OUT.json"
} > "$OUT.md"
echo "pooled.sh: wrote $OUT.md and $OUT.json ($elapsed s)" >&2
