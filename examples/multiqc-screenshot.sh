#!/usr/bin/env bash
# Draws examples/multiqc-section.png: the tessel and tessel inputs sections of
# the MultiQC report that ./example.sh makes (examples/genome/from-reads.yaml),
# as headless Chromium shows it once its scripts have run, cropped to the
# sections.
#
#   examples/multiqc-screenshot.sh [BUILD_DIR [PNG]]
#
# BUILD_DIR holds the programs (default: build/ of the project); PNG is the
# picture written (default: examples/multiqc-section.png).
# Needs snakemake, multiqc, chromium and python3-pil (Debian packages).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
bin_dir="$(cd "${1:-$root/build}" && pwd)"
png="${2:-$here/multiqc-section.png}"

# The page is laid out at this window size; the sections sit in this box of it.
width=2000
height=1700
section_box="275 400 1962 985"

for tool in snakemake multiqc chromium; do
  command -v "$tool" >/dev/null || { echo "multiqc-screenshot.sh: $tool is not installed" >&2; exit 1; }
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The example's configuration, run in the scratch folder, its inputs found
# through a link to examples/ (so that the report names them as the example
# does).
ln -s "$root/examples" "$scratch/examples"
/usr/bin/python3 - "$root" "$bin_dir" "$scratch/config.json" <<'PYTHON'
import json, os, sys, yaml
root, bin_dir, target = sys.argv[1:]
with open(os.path.join(root, "examples", "genome", "from-reads.yaml")) as source:
    config = yaml.safe_load(source)
config["programs"] = {p: os.path.join(bin_dir, p)
                      for p in ("tessel", "tesselminus", "tesselregions", "tesselbin", "tesselfit", "tesseldomain")}
with open(target, "w") as out:
    json.dump(config, out)
PYTHON
snakemake --snakefile "$root/workflow/Snakefile" --directory "$scratch" \
  --configfile "$scratch/config.json" --cores 2 >"$scratch/snakemake.log" 2>&1 ||
  { cat "$scratch/snakemake.log" >&2; exit 1; }

# A fresh profile, nothing fetched in the background; the report's links to
# script hosts are not resolved, so the page is drawn from the file alone.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)  # Chromium refuses to run as root with its sandbox
chromium --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync "${sandbox[@]}" \
  --user-data-dir="$scratch/profile" --host-resolver-rules="MAP * ~NOTFOUND" \
  --virtual-time-budget=5000 --hide-scrollbars --window-size="$width,$height" --screenshot="$scratch/page.png" \
  "file://$scratch/results-from-reads/multiqc_report.html" >"$scratch/chromium.log" 2>&1 ||
  { cat "$scratch/chromium.log" >&2; exit 1; }

# Cropped, and in 64 colours, which keep the text sharp and the file small.
/usr/bin/python3 - "$scratch/page.png" "$png" $section_box <<'PYTHON'
import sys
from PIL import Image
page, target, *box = sys.argv[1:]
section = Image.open(page).convert("RGB").crop(tuple(int(v) for v in box))
section.quantize(colors=64).save(target, optimize=True)
PYTHON
echo "wrote $png"
