#!/usr/bin/env bash
# Fuzzing stage: the libFuzzer targets of tests/fuzz, built with clang into
# build-fuzz (the fuzz preset of CMakePresets.json), each run for a bounded time
# (TESSEL_FUZZ_SECONDS, 20 by default) from its corpus in tests/fuzz/corpus.
# A crash, a hang or a broken promise fails the stage; libFuzzer writes the input
# that found it to build-fuzz/findings/<target>/. Once the fault is mended, that
# input goes into tests/fuzz/corpus/<target>/ as fault-<what it shows>, where
# the normal test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${TESSEL_FUZZ_SECONDS:-20}"
# The one known leak inside htslib (after a damaged BGZF block) is htslib's own,
# as in the sanitizer stage.
export LSAN_OPTIONS="suppressions=$PWD/tests/stages/lsan.supp:print_suppressions=0"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
failed=()
for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
  target="${fuzzer##*/fuzz_}"
  findings="build-fuzz/findings/$target"
  grown="build-fuzz/corpus/$target"  # new inputs land here, not in the sources
  mkdir -p "$findings" "$grown"
  echo "== fuzz $target, ${seconds} s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$findings/" \
      "$grown" "tests/fuzz/corpus/$target" 2>"build-fuzz/findings/$target.log"; then
    tail -n 40 "build-fuzz/findings/$target.log"
    failed+=("$target")
  else
    grep -E '^(#[0-9]+|Done)' "build-fuzz/findings/$target.log" | tail -n 1
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/findings/)"
  exit 1
fi
