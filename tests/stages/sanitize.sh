#!/usr/bin/env bash
# Sanitizer stages. First everything, tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan (the asan preset of
# CMakePresets.json), then the whole test suite run there. Every report ends the
# process that makes it, so it fails its test.
#
# The asan test preset sets ASAN_OPTIONS and UBSAN_OPTIONS for every test; among
# them verify_asan_link_order=0, because faketime preloads its library ahead of
# the sanitizer runtime, which ASan would otherwise refuse. Tests that need
# ulimit -v or valgrind skip themselves in this build, with their reason. One
# leak inside htslib (tests/stages/lsan.supp) is left to htslib.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"

# ThreadSanitizer on the code that runs on several threads (the tsan preset):
# the thread count, the sampler, reader and writer tests that spread their
# work, the expectation step of the chain of many states on 1, 2 and 8
# threads, and the end-to-end suite on eight threads. Left out: the run under a
# memory limit, which the sanitizer's own reservations break, and the
# 20-million-bin reader comparison, which the 1-byte chunk tables cover faster.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"
