#!/usr/bin/env bash
# Runs examples/plot-example.sh and examples/plot-regions.sh into temporary
# files and checks that PNGs of the sizes the scripts draw come out, the same
# sizes as the committed pictures.
#   plot-test.sh BIN_DIR SOURCE_DIR
# Exit status 77: gnuplot or faketime is not installed.
set -euo pipefail
bin_dir="$1"
source_dir="$2"

for tool in gnuplot faketime; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages gnuplot-nox, faketime)" >&2
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$source_dir/examples/plot-example.sh" "$bin_dir" "$work/example.png" >/dev/null

# A PNG starts with its 8-byte signature and then the IHDR chunk, whose data
# begin with the width and the height as 32-bit big-endian numbers (bytes 16-23).
png_size() {
  local header
  header="$(od -An -tx1 -N24 "$1" | tr -d ' \n')"
  [ "${header:0:16}" = 89504e470d0a1a0a ] || { echo "not a PNG"; return; }
  [ "${header:24:8}" = 49484452 ] || { echo "no IHDR chunk"; return; }
  echo "$((16#${header:32:8}))x$((16#${header:40:8}))"
}

failed=0
[ -s "$work/example.png" ] || { echo "FAIL: no picture drawn" >&2; exit 1; }
drawn="$(png_size "$work/example.png")"
[ "$drawn" = 1200x500 ] || { echo "FAIL: the picture drawn is $drawn, not 1200x500" >&2; failed=1; }
committed="$(png_size "$source_dir/examples/example.png")"
[ "$committed" = "$drawn" ] || { echo "FAIL: examples/example.png is $committed, the script draws $drawn" >&2; failed=1; }
bash "$source_dir/examples/plot-regions.sh" "$bin_dir" "$work/regions.png" >/dev/null
drawn="$(png_size "$work/regions.png")"
[ "$drawn" = 1400x560 ] || { echo "FAIL: the regions picture drawn is $drawn, not 1400x560" >&2; failed=1; }
committed="$(png_size "$source_dir/examples/regions.png")"
[ "$committed" = "$drawn" ] || { echo "FAIL: examples/regions.png is $committed, the script draws $drawn" >&2; failed=1; }
exit "$failed"
