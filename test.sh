#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-packages.sh
cmake --preset release
cmake --build --preset release
ctest --preset release -j "$(nproc)"
# Further stages (sanitizer build, fuzzing), each a script of its own.
for stage in tests/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $stage"
  bash "$stage"
done
