#!/usr/bin/env bash
# Runs every differential caller on the BAMs that bench/differential/simulate.py
# wrote into OUTDIR, each as one job from the BAMs, timed by /usr/bin/time -v
# (Debian package time). The contrast is A (first) against B (second):
# "gained" is more of the mark in B.
#
#   macs2-callpeak       macs2 callpeak -B per condition (its replicates as
#                        several -t, its input(s) as -c), --nomodel --extsize 200
#                        so that both pileups share one fragment length, as
#                        bdgdiff asks
#   macs2-bdgdiff        macs2 bdgdiff on those bedGraphs with its defaults
#                        (-l 200 -g 100), --d1/--d2 the smaller of each
#                        condition's filtered treatment and control tags (the
#                        scale callpeak wrote its bedGraphs at)
#   macs2-bdgdiff-broad  the same with -l 1000 -g 500, the wider gap its help
#                        suggests for broad marks
#   edger-windows        reads counted in 1 kb windows by their fragment's centre
#                        (samtools view | mawk, start + 100 forward, end - 101
#                        reverse), then bench/differential/windows.R edger:
#                        filter, TMM on 10 kb bins, glmQLFit / glmQLFTest,
#                        adjacent significant windows of one sign merged
#   deseq2-windows       the same counting, then windows.R deseq2 (DESeq, Wald)
#   edger-spikein-windows  the edgeR route with each library scaled by its
#                        spike-in reads (libraries.tsv) instead of TMM
#   edger-known-domains  no peer: edgeR told the truth's domain bounds, each
#                        domain's reads one feature (windows.R edger-known),
#                        what a test finds once the boundaries are known
#   chromhmm-concat      ChromHMM BinarizeBam -b 200 with the two conditions as
#                        two marks of one cell (replicates pooled, each with its
#                        input as control), LearnModel with 4 states
#   ours-differential    the workflow with each replicate a sample of its own
#                        (condition:, spikein:) and contrasts: {AvsB: [A, B]},
#                        replicate_calls: false (no replicate called alone);
#                        run only when named in --only (it needs the
#                        differential model)
#
# Each caller writes into OUTDIR/callers/<caller>/; OUTDIR/callers/times.tsv
# holds caller, wall seconds, user and system seconds, peak RSS (kB: the largest
# single process of the job), status and the command. A caller that fails is
# recorded with its status and the others still run; the script then ends
# with status 1.
set -uo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build
THREADS=4
ONLY=""
FRAGMENT=200

usage() {
  cat <<USAGE
usage: bench/differential/run-callers.sh OUTDIR [--build DIR] [--threads N] [--only LIST]
  --build DIR    the build folder whose programs the workflow runs (default $ROOT/build)
  --threads N    parallel counting, snakemake --cores, ChromHMM -p (default 4; macs2 and R have one)
  --only LIST    comma-separated callers to run (default: all but ours-differential)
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
for file in libraries.tsv genome.sizes differential.bed; do
  [ -s "$OUTDIR/$file" ] || { echo "run-callers.sh: $OUTDIR/$file is missing (run simulate.py first)" >&2; exit 1; }
done
for tool in macs2 ChromHMM samtools mawk Rscript /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run-callers.sh: $tool is not installed (see bench/differential/README.md)" >&2; exit 1; }
done

CALLERS=$OUTDIR/callers
mkdir -p "$CALLERS"
TIMES=$CALLERS/times.tsv
[ -s "$TIMES" ] || printf 'caller\twall_s\tuser_s\tsys_s\tmax_rss_kb\tstatus\tcommand\n' > "$TIMES"
GENOME_SIZE=$(awk '{ s += $2 } END { print s }' "$OUTDIR/genome.sizes")
FAILED=0

wanted() {
  if [ -z "$ONLY" ]; then [ "$1" != ours-differential ]; return; fi
  case ",$ONLY," in *",$1,"*) return 0 ;; esac
  return 1
}

# The libraries of libraries.tsv: column $2 of the rows whose kind is $1 and
# condition $3 (any condition without $3).
libraries() {
  awk -F'\t' -v kind="$1" -v condition="${2:-}" \
      'NR > 1 && $4 == kind && (condition == "" || $2 == condition) { print $1 }' "$OUTDIR/libraries.tsv"
}
input_of() { awk -F'\t' -v name="$1" 'NR > 1 && $1 == name { print $5 }' "$OUTDIR/libraries.tsv"; }
condition_of() { awk -F'\t' -v name="$1" 'NR > 1 && $1 == name { print $2 }' "$OUTDIR/libraries.tsv"; }
spikein_of() { awk -F'\t' -v name="$1" 'NR > 1 && $1 == name { print $9 }' "$OUTDIR/libraries.tsv"; }

# shellcheck source=../timed-job.sh
source "$HERE/../timed-job.sh"

macs2_runs() {
  if wanted macs2-callpeak || wanted macs2-bdgdiff || wanted macs2-bdgdiff-broad; then
    local script="set -e"
    for condition in A B; do
      local treatments=() controls=()
      for library in $(libraries chip "$condition"); do treatments+=("$OUTDIR/$library.bam"); done
      for library in $(libraries input "$condition"); do controls+=("$OUTDIR/$library.bam"); done
      script+="; macs2 callpeak -t ${treatments[*]} -c ${controls[*]} -f BAM -g $GENOME_SIZE -B --nomodel"
      script+=" --extsize $FRAGMENT -n $condition --outdir . 2> $condition.log"
    done
    timed macs2-callpeak bash -c "$script"
  fi
  local peaks=$CALLERS/macs2-callpeak
  for variant in default broad; do
    local name=macs2-bdgdiff options=()
    [ "$variant" = broad ] && { name=macs2-bdgdiff-broad; options=(-l 1000 -g 500); }
    wanted "$name" || continue
    # The scale of each condition's bedGraphs: callpeak scales its larger
    # library down to the smaller one.
    local depth=()
    for condition in A B; do
      depth+=("$(awk '/tags after filtering in (treatment|control)/ { n = $NF; if (m == "" || n < m) m = n }
                     END { printf "%.6f", m / 1e6 }' "$peaks/$condition.log")")
    done
    timed "$name" macs2 bdgdiff --t1 "$peaks/A_treat_pileup.bdg" --c1 "$peaks/A_control_lambda.bdg" \
        --t2 "$peaks/B_treat_pileup.bdg" --c2 "$peaks/B_control_lambda.bdg" \
        --d1 "${depth[0]}" --d2 "${depth[1]}" "${options[@]}" --o-prefix diff --outdir .
  done
}

# Each ChIP library's reads in 1 kb windows of the main genome, by the
# centre of their fragment: one line a non-empty window (chrom, window, count).
# The job script of the window routes; $1 the method of windows.R.
window_route() {
  local method=$1 name=${2:-$1-windows} domains=""
  wanted "$name" || return 0
  [ "$method" = edger-known ] && domains=$OUTDIR/differential.bed
  local conditions=()
  for library in $(libraries chip); do
    conditions+=("$library=$(condition_of "$library")=$(spikein_of "$library")")
  done
  # shellcheck disable=SC2016
  timed "$name" bash -c 'set -eo pipefail
      outdir=$1 threads=$2 fragment=$3 method=$4 script=$5 domains=$6; shift 6
      chromosomes=$(cut -f 1 "$outdir/genome.sizes" | tr "\n" " ")
      count() {
        samtools view -F 0x904 "$outdir/$1.bam" $chromosomes \
          | mawk -v f="$fragment" '"'"'{
                if (int($2 / 16) % 2) { l = 0; c = $6
                  while (match(c, /^[0-9]+[MIDNSHP=X]/)) { n = substr(c, 1, RLENGTH - 1) + 0; o = substr(c, RLENGTH, 1)
                    if (o ~ /[MDN=X]/) l += n; c = substr(c, RLENGTH + 1) }
                  centre = $4 - 1 + l - 1 - int(f / 2) } else centre = $4 - 1 + int(f / 2)
                if (centre < 0) centre = 0
                w[$3 "\t" int(centre / 1000)]++ }
              END { for (k in w) print k "\t" w[k] }'"'"' > "$1.counts"
      }
      export -f count; export outdir fragment chromosomes
      printf "%s\n" "${@%%=*}" | xargs -P "$threads" -I{} bash -c "count {}"
      Rscript "$script" "$method" "$outdir/genome.sizes" ${domains:+"$domains"} "$@"' \
      window-route "$OUTDIR" "$THREADS" "$FRAGMENT" "$method" "$HERE/windows.R" "$domains" "${conditions[@]}"
}

chromhmm_run() {
  local name=chromhmm-concat
  wanted "$name" || return 0
  local table=$CALLERS/$name.cellmarks
  : > "$table"
  for library in $(libraries chip); do
    printf 'sim\t%s\t%s.bam\t%s.bam\n' "$(condition_of "$library")" "$library" "$(input_of "$library")" >> "$table"
  done
  timed "$name" bash -c 'set -e
      ChromHMM BinarizeBam -b 200 -c "$2" "$1" "$2" "$3" binarized
      ChromHMM LearnModel -b 200 -p '"$THREADS"' -printposterior -nobrowser -noenrich -noautoopen \
          binarized model 4 sim' \
      chromhmm "$OUTDIR/genome.sizes" "$OUTDIR" "$table"
  mv "$table" "$CALLERS/$name/cellmarks.txt"
}

# The differential model of the workflow, as a user configures it: each
# replicate a sample with its treatment, control, condition and spike-in
# reads; one contrast of A against B.
ours_run() {
  local name=ours-differential
  wanted "$name" || return 0
  for program in tessel tesselminus tesselregions tesselbin tesselfit tesseldomain tesselcontrast; do
    [ -x "$BUILD/$program" ] || { echo "run-callers.sh: $BUILD/$program is not built" >&2; FAILED=1; return; }
  done
  local config=$CALLERS/$name.yaml
  {
    echo "bin_size: 1000"
    echo "fragment_length: auto"
    echo "output: results"
    echo "programs: {tessel: $BUILD/tessel, tesselminus: $BUILD/tesselminus, tesselregions: $BUILD/tesselregions, tesselbin: $BUILD/tesselbin, tesselfit: $BUILD/tesselfit, tesseldomain: $BUILD/tesseldomain, tesselcontrast: $BUILD/tesselcontrast}"
    # The BAMs' headers also hold the spike-in genome, whose reads only
    # `spikein:` counts.
    echo "chromosomes: [$(cut -f 1 "$OUTDIR/genome.sizes" | paste -sd, - | sed 's/,/, /g')]"
    echo "samples:"
    for library in $(libraries chip); do
      echo "  $library:"
      echo "    treatment: $OUTDIR/$library.bam"
      echo "    control: $OUTDIR/$(input_of "$library").bam"
      echo "    condition: $(condition_of "$library")"
      echo "    spikein: $(spikein_of "$library")"
    done
    echo "contrasts:"
    echo "  AvsB: [A, B]"
    # The conditions and the contrast only, as the window routes give.
    echo "replicate_calls: false"
  } > "$config"
  timed "$name" snakemake -s "$ROOT/workflow/Snakefile" --directory "$CALLERS/$name" --cores "$THREADS" \
      --configfile "$config"
  mv "$config" "$CALLERS/$name/config.yaml"
}

macs2_runs
window_route edger
window_route deseq2
window_route edger-spikein
window_route edger-known edger-known-domains
chromhmm_run
ours_run
cut -f 1-6 "$TIMES" | column -t >&2
exit "$FAILED"
