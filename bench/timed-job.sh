# Sourced by the benchmarks' run-callers.sh scripts: one caller as one job,
# timed by /usr/bin/time -v (Debian package time). Needs CALLERS (the folder
# of the callers' folders), TIMES (the table of their rows, with its header)
# and FAILED (set to 1 when a job fails).

# timed NAME COMMAND...: runs the command in OUTDIR/callers/NAME (emptied
# first), its output in run.log there, and appends its row to times.tsv.
timed() {
  local name=$1; shift
  local dir=$CALLERS/$name
  rm -rf "$dir"; mkdir -p "$dir"
  echo "run-callers.sh: $name" >&2
  (cd "$dir" && /usr/bin/time -v -o "$dir/time.txt" "$@" > "$dir/run.log" 2>&1)
  local status=$?
  COMMAND="$*" awk -v name="$name" -v status="$status" -F': ' '
      BEGIN { command = ENVIRON["COMMAND"]; gsub(/[ \t\n\\]+/, " ", command) }
      /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + t[i] }
      /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident set size/ { rss = $2 }
      END { printf "%s\t%.2f\t%.2f\t%.2f\t%d\t%d\t%s\n", name, wall, user, sys, rss, status, command }' \
      "$dir/time.txt" > "$dir/time.row"
  # The row of an earlier run of this caller is replaced.
  awk -F'\t' -v name="$name" 'NR == 1 || $1 != name' "$TIMES" > "$TIMES.new"
  cat "$dir/time.row" >> "$TIMES.new" && mv "$TIMES.new" "$TIMES"
  if [ "$status" != 0 ]; then
    echo "run-callers.sh: $name failed (status $status); the end of $dir/run.log:" >&2
    tail -n 5 "$dir/run.log" >&2
    FAILED=1
  fi
}
