#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks that the
# programs and their man pages are there, that the programs run, and that each
# page renders without a warning.
#   install-test.sh BUILD_DIR
# Exit status 77: no man page renderer is installed.
set -euo pipefail
build="$1"
programs=(tessel tesselminus tesseldomain tesselregions tesselfit tesselbin tesselcontrast)

if ! command -v man >/dev/null && ! command -v groff >/dev/null; then
  echo "SKIP: neither man (man-db) nor groff is installed" >&2
  exit 77
fi

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
for program in "${programs[@]}"; do
  binary="$prefix/bin/$program"
  page="$prefix/share/man/man1/$program.1"
  if [ ! -x "$binary" ]; then
    echo "FAIL: $binary is not installed" >&2; failed=1; continue
  fi
  version="$("$binary" --version)" || { echo "FAIL: $binary --version exits $?" >&2; failed=1; }
  [ "$version" = "$program 1.0.0" ] || { echo "FAIL: $binary --version prints '$version'" >&2; failed=1; }
  if [ ! -s "$page" ]; then
    echo "FAIL: $page is not installed" >&2; failed=1; continue
  fi
  # Every renderer at hand, all warnings on; a page must render text and warn of nothing.
  renderers=()
  command -v man >/dev/null && renderers+=("man -l --warnings=w")
  command -v groff >/dev/null && renderers+=("groff -man -ww -Tutf8")
  for renderer in "${renderers[@]}"; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 $renderer "$page" 2>&1 >"$prefix/rendered")" || {
      echo "FAIL: $renderer $page exits with an error: $warnings" >&2; failed=1; continue; }
    if [ -n "$warnings" ]; then
      echo "FAIL: $renderer $page warns:" >&2; echo "$warnings" >&2; failed=1
    fi
    grep -q "$program" "$prefix/rendered" || { echo "FAIL: $renderer $page renders no text" >&2; failed=1; }
  done
done
exit "$failed"
