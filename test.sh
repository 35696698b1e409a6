#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=ON -DTESSEL_BENCHMARKS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
# Further stages (sanitizer build, fuzzing), each a script of its own.
for stage in tests/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $stage"
  bash "$stage"
done
