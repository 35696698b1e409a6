#!/usr/bin/env bash
# Installs what is missing, builds the tools, and runs the job a user comes for
# on the bundled example genome: the workflow from its BAM files (the model
# fitted to each sample, exact posteriors) to regions, browser tracks and the
# report. Prints where each output is.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tessel tesselminus tesseldomain tesselbin tesselfit tesselregions >/dev/null
snakemake -s workflow/Snakefile --profile workflow/profiles/default --cores "$(nproc)" --configfile examples/genome/from-reads.yaml --quiet progress rules
out=results-from-reads
echo
echo "The example genome from reads, in $out/:"
for sample in reads contrast_reads; do
  echo "  $sample:"
  for file in "$out/$sample".regions.bed* "$out/$sample".regions.broadPeak* "$out/$sample".foreground.* \
      "$out/$sample".signal.bw "$out/$sample".enrichment.bw; do
    case "$file" in *.tbi) continue ;; esac
    [ -e "$file" ] && echo "    $file"
  done
  echo "    $out/$sample/fitted.params (the fitted model; its log: $out/$sample/fit.log)"
  echo "    $out/$sample/observations/ (tesselbin's bins, summary.tsv)"
done
[ -e "$out/multiqc_report.html" ] && echo "  report: $out/multiqc_report.html"
# The merged BED, compressed or not, without its index.
regions() {
  local bed="$out/$1".regions.bed
  [ -e "$bed" ] || bed=$bed.gz
  zcat -f "$bed" | grep -vc '^track' || true
}
echo "Regions: $(regions reads) (reads), $(regions contrast_reads) (contrast_reads)"
