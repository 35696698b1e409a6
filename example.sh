#!/usr/bin/env bash
# Builds the programs and runs tessel on the bundled example chromosome.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build >/dev/null
mkdir -p out
build/tessel examples/counts.txt examples/tessel.params out/counts.result 200 5000
echo "result file: out/counts.result ($(wc -l < out/counts.result) bins above 0.01)"
