#!/usr/bin/env bash
# Installs what is missing, builds the tools, and runs the job a user comes for
# on the bundled example genome: the workflow from its BAM files (the model
# fitted to each sample, exact posteriors) to regions, browser tracks and the
# report (examples/genome/from-reads.yaml); then two conditions of two
# replicates each, their domains and where the second gains or loses the mark
# (examples/conditions/conditions.yaml). The workflow's last lines name each
# sample's outputs; the logs stay in results-from-reads/ and results-conditions/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tessel tesselminus tesseldomain tesselbin tesselfit tesselregions tesselcontrast >/dev/null
snakemake -s workflow/Snakefile --profile workflow/profiles/default --cores all \
  --configfile examples/genome/from-reads.yaml
snakemake -s workflow/Snakefile --profile workflow/profiles/default --cores all \
  --configfile examples/conditions/conditions.yaml
