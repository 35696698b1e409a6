#!/usr/bin/env bash
# Sanitizer stage: everything, tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan (the asan preset of
# CMakePresets.json), then the whole test suite run there. Every report ends the
# process that makes it, so it fails its test.
#
# The asan test preset sets ASAN_OPTIONS and UBSAN_OPTIONS for every test; among
# them verify_asan_link_order=0, because faketime preloads its library ahead of
# the sanitizer runtime, which ASan would otherwise refuse. Tests that need
# ulimit -v or valgrind skip themselves in this build, with their reason.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
