#!/usr/bin/env bash
# Whole-process measurements: runs tessel and tesselminus on generated
# chromosomes and prints one markdown table row per run, with `cat` of the same
# file and the floor that one write(2) per result line sets.
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TESSEL_BENCH_BUILD:-$ROOT/build-bench}
SCRATCH=${TESSEL_BENCH_SCRATCH:-/tmp/tessel-bench}
REPEAT=3
BUILD_FIRST=1
AGAINST=()
# program:variant:bins. Runs of 10^8 bins need about 4 GB of memory.
DEFAULT_RUNS="tessel:sparse:1e6 tessel:sparse:1e7 tessel:sparse:1e8 tessel:dense:1e6 tessel:dense:1e7
tesselminus:diff-sparse:1e6 tesselminus:diff-sparse:1e7 tesselminus:diff-sparse:1e8
tesselminus:diff-dense:1e6 tesselminus:diff-dense:1e7 tesselminus:dense:1e7
tessel:sparse.gz:1e8 tessel:dense.gz:1e7 tessel:sparse.bgz:1e8 tessel:dense.bgz:1e7
tessel:duplicates:1e8 tessel:duplicates.gz:1e8"
QUICK_RUNS="tessel:sparse:1e6 tessel:dense:1e6 tesselminus:diff-sparse:1e6 tesselminus:diff-dense:1e6"
RUNS=${TESSEL_BENCH_RUNS:-$DEFAULT_RUNS}

usage() {
  cat <<EOF
usage: bench/whole-run.sh [--quick] [--runs "program:variant:bins ..."] [--repeat N]
                          [--build DIR] [--scratch DIR] [--no-build]
  --quick        the runs of 10^6 bins only, once each
  --runs LIST    runs to make (default: $(echo $DEFAULT_RUNS))
                 variants: sparse dense (tessel and tesselminus), diff-sparse diff-dense
                 (tesselminus), duplicates (BINS lines "1 5" on a chromosome of
                 10 bins: memory must not grow with the records), each also
                 gzip-compressed as VARIANT.gz and bgzip-compressed as VARIANT.bgz;
                 bins as an integer or as 1e7
  --repeat N     runs of each program and of cat; the best wall time is shown (default 3)
  --build DIR    Release build to configure, build and use (default $ROOT/build-bench)
  --against DIR[:LABEL]  another Release build (of another commit) run side by side, each
                 repeat right after this one; its rows are labelled @LABEL, by default with
                 the commit of its source tree (repeatable)
  --scratch DIR  generated inputs and results (default /tmp/tessel-bench), kept between runs
  --no-build     use the programs in the build folder as they are
The same settings from the environment: TESSEL_BENCH_RUNS, TESSEL_BENCH_BUILD, TESSEL_BENCH_SCRATCH.
EOF
}

while [ $# -gt 0 ]; do
  case $1 in
    --quick) RUNS=$QUICK_RUNS; REPEAT=1 ;;
    --runs) RUNS=$2; shift ;;
    --repeat) REPEAT=$2; shift ;;
    --build) BUILD=$2; shift ;;
    --against) AGAINST+=("$2"); shift ;;
    --scratch) SCRATCH=$2; shift ;;
    --no-build) BUILD_FIRST=0 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[[ $REPEAT =~ ^[1-9][0-9]*$ ]] || { echo "invalid repeat count $REPEAT" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }

if [ "$BUILD_FIRST" = 1 ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCHMARKS=ON \
    -DTESSEL_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target tessel tesselminus tessel-makeinput tessel-writecost >/dev/null
fi
BUILD_TYPE=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$BUILD/CMakeCache.txt")
[ "$BUILD_TYPE" = Release ] || echo "warning: $BUILD is a $BUILD_TYPE build, not Release" >&2
mkdir -p "$SCRATCH"
BIN_SIZE=$("$BUILD/tessel-makeinput" --bin-size)

# awk arithmetic on the shell's numbers
calc() { awk "BEGIN { printf \"$1\", ($2) }"; }
integer() {
  case $1 in
    *e*) calc "%d" "${1%e*} * 10 ^ ${1#*e}" ;;
    *) echo "$1" ;;
  esac
}

# The input file of a variant and size, made again when the generator is newer;
# VARIANT.gz is the gzip-compressed file of VARIANT, VARIANT.bgz the one bgzip writes.
input_for() {
  local variant=$1 bins=$2 file="$SCRATCH/$1-$2.txt"
  if [ "${variant%.bgz}" != "$variant" ]; then
    local plain
    plain=$(input_for "${variant%.bgz}" "$bins") || return 1
    file="$plain.bgz"
    [ -s "$file" ] && [ "$file" -nt "$plain" ] || bgzip -c "$plain" >"$file" || return 1
    echo "$file"
    return
  fi
  if [ "${variant%.gz}" != "$variant" ]; then
    local plain
    plain=$(input_for "${variant%.gz}" "$bins") || return 1
    file="$plain.gz"
    [ -s "$file" ] && [ "$file" -nt "$plain" ] || gzip -c "$plain" >"$file" || return 1
    echo "$file"
    return
  fi
  if [ "$variant" = duplicates ]; then
    [ -s "$file" ] || { (yes '1 5' || true) | head -n "$bins" >"$file"; } || return 1
    local params
    params=$(input_for sparse 1000) || return 1
    cp "$params.tessel.params" "$file.tessel.params"
    echo "$file"
    return
  fi
  if [ ! -s "$file" ] || [ "$BUILD/tessel-makeinput" -nt "$file" ]; then
    "$BUILD/tessel-makeinput" "$variant" "$bins" "$file" >&2 || return 1
  fi
  echo "$file"
}

WRITE_NS=$("$BUILD/tessel-writecost" "$SCRATCH/writecost.txt")
# The builds of each row, labelled with the commit of their source tree.
build_commit() {
  local source
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt")
  git -C "$source" rev-parse --short HEAD 2>/dev/null || basename "$source"
}
BUILDS=("$BUILD") LABELS=("@$(build_commit "$BUILD")")
for other in "${AGAINST[@]}"; do
  BUILDS+=("${other%%:*}")
  if [ "${other#*:}" != "$other" ]; then LABELS+=("@${other#*:}"); else LABELS+=("@$(build_commit "$other")"); fi
done
commit=$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$ROOT" status --porcelain -- base engine files frame tessel tesselminus 2>/dev/null)" ]; then
  commit="$commit, with uncommitted changes in the programs' folders"
fi
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "- commit: $commit"
echo "- machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores," \
  "$(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo) memory, Linux $(uname -r)"
# The flags tessel's main was compiled with, as the Ninja build file records them.
flags=$(awk '/^build (parts\/tessel|count)\/CMakeFiles\/tessel\.dir\/main\.cpp\.o:/ { found = 1 }
             found && /^  FLAGS = / { sub(/^  FLAGS = /, ""); print; exit }' "$BUILD/build.ninja" 2>/dev/null || true)
echo "- build: $BUILD ($BUILD_TYPE${flags:+, $flags})"
for b in "${!BUILDS[@]}"; do
  [ "$b" = 0 ] || echo "- side by side: ${BUILDS[$b]} as @${LABELS[$b]#@}"
done
echo "- scratch: $SCRATCH ($(findmnt -n -o FSTYPE --target "$SCRATCH" 2>/dev/null || stat -f -c %T "$SCRATCH") file system); bin size $BIN_SIZE; best of $REPEAT"
echo "- one write(2) of a short line: $WRITE_NS ns at the start (tessel-writecost); each row's floor is its result"
echo "  lines x the best cost of as many writes measured right after each of its runs"
echo "- threads: TESSEL_THREADS=${TESSEL_THREADS:-(not set: the $(nproc) cores this script may use, at most 8)}"
echo
echo "| input | records | file MB | program | wall s | user s | sys s | ns/bin | peak RSS MB | B/bin" \
  "| result lines | cat s | write floor s | wall - floor s | wall / (floor + cat) |"
echo "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"

for run in $RUNS; do
  IFS=: read -r program variant bins_text <<<"$run"
  bins=$(integer "$bins_text")
  input=$(input_for "$variant" "$bins")
  # The duplicates are BINS records on a chromosome of 10 bins.
  [ "${variant%.*gz}" = duplicates ] && bins=10
  params="${input%.gz}"
  params="${params%.bgz}.$program.params"
  [ -f "$params" ] || { echo "$program does not read the variant $variant (no $params)" >&2; exit 1; }
  bytes=$(stat -c %s "$input")

  cat "$input" >/dev/null  # into the page cache
  best_cat=
  for _ in $(seq "$REPEAT"); do
    t0=$EPOCHREALTIME; cat "$input" >/dev/null; t1=$EPOCHREALTIME
    best_cat=$(calc "%.6f" "$t1 - $t0 < ${best_cat:-1e9} ? $t1 - $t0 : ${best_cat:-1e9}")
  done

  # Each repeat runs every build once, back to back, so that they meet the
  # machine in the same state; each run is followed by as many writes of a
  # short line as it wrote lines, and the row's floor is the best of those.
  row_write_ns=
  declare -A best_wall=() user=() sys=() rss=() lines=()
  for _ in $(seq "$REPEAT"); do
    for b in "${!BUILDS[@]}"; do
      result="$SCRATCH/$variant-$bins.$program.$b.result"
      t0=$EPOCHREALTIME
      status=0
      /usr/bin/time -v -o "$SCRATCH/time.txt" "${BUILDS[$b]}/$program" "$input" "$params" "$result" "$BIN_SIZE" \
        "$bins" >"$SCRATCH/console.txt" 2>"$SCRATCH/notes.txt" || status=$?
      t1=$EPOCHREALTIME
      if [ "$status" != 0 ]; then
        echo "${BUILDS[$b]}/$program on $input ended with status $status:" >&2
        cat "$SCRATCH/console.txt" "$SCRATCH/notes.txt" "$SCRATCH/time.txt" >&2
        exit 1
      fi
      wall=$(calc "%.6f" "$t1 - $t0")
      lines[$b]=$(wc -l <"$result")
      write_ns=$("$BUILD/tessel-writecost" "$SCRATCH/writecost.txt" "$((lines[$b] > 0 ? lines[$b] : 1))" 1)
      row_write_ns=$(calc "%.1f" "$write_ns < ${row_write_ns:-1e9} ? $write_ns : ${row_write_ns:-1e9}")
      run_rss=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$SCRATCH/time.txt")
      [ "$run_rss" -gt "${rss[$b]:-0}" ] && rss[$b]=$run_rss
      if [ -z "${best_wall[$b]:-}" ] || [ "$(calc "%d" "$wall < ${best_wall[$b]}")" = 1 ]; then
        best_wall[$b]=$wall
        user[$b]=$(sed -n 's/^\tUser time (seconds): //p' "$SCRATCH/time.txt")
        sys[$b]=$(sed -n 's/^\tSystem time (seconds): //p' "$SCRATCH/time.txt")
      fi
    done
  done
  records=$(sed -n 's/^There are \([0-9]*\) nonzero counts\.$/\1/p' "$SCRATCH/console.txt")

  for b in "${!BUILDS[@]}"; do
    floor=$(calc "%.6f" "${lines[$b]} * $row_write_ns / 1e9")
    label=$program
    [ "${#BUILDS[@]}" -gt 1 ] && label="$program ${LABELS[$b]}"
    printf '| %s-%s | %d | %.1f | %s | %.3f | %.2f | %.2f | %.1f | %.0f | %.1f | %d | %.3f | %.3f | %.3f | %.2f |\n' \
      "$variant" "$bins_text" "$records" "$(calc "%.3f" "$bytes / 1e6")" "$label" "${best_wall[$b]}" "${user[$b]}" \
      "${sys[$b]}" "$(calc "%.3f" "${best_wall[$b]} * 1e9 / $bins")" "$(calc "%.3f" "${rss[$b]} * 1024 / 1e6")" \
      "$(calc "%.3f" "${rss[$b]} * 1024 / $bins")" "${lines[$b]}" "$best_cat" "$floor" \
      "$(calc "%.6f" "${best_wall[$b]} - $floor")" "$(calc "%.6f" "${best_wall[$b]} / ($floor + $best_cat)")"
  done
  unset best_wall user sys rss lines
done
