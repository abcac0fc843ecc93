#!/usr/bin/env bash
# The compile path: a script of N literal lines (`amove X Y`, each line its own pair of numbers
# between 0 and 9.9, so that no two neighbouring records are alike) through velrun beside
# `luac5.4 -p` of a Lua file of the same lines (`amove(X, Y)`), whole processes side by side in
# rounds (lua5.4 installed when missing). velrun compiles the script and then runs it; the run
# of N moves is a small part of it. Prints the medians, the resident memory per line (peak
# memory less that of an empty script of the same tool, over N) and the ratio of velrun's time
# to luac's (median over rounds, whole process and less each tool's empty run of the round).
# The same for N lines that are all different (`amove I 1`, I the line's number): no record of
# them can share another's words.
# Run by hand after `make build`:
#
#   bench/compile_bench.sh [VELRUN] [N]      env: RUNS (5)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
velrun=$(realpath "${1:-build/velrun}")
n=${2:-100000}
runs=${RUNS:-5}
. "$repo/bench/lib.sh"
[ -x "$velrun" ] || { echo "compile_bench.sh: no velrun at $velrun (make build)" >&2; exit 2; }
bench_need luac5.4 lua5.4
work="$bench_work"

printf 'size 10 10\n' > "$work/empty.vel"
{ printf 'size 10 10\n'; awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "amove %.1f %.1f\n", i % 100 / 10, int(i / 100) % 100 / 10 }'; } > "$work/lines.vel"
echo "" > "$work/empty.lua"
awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "amove(%.1f, %.1f)\n", i % 100 / 10, int(i / 100) % 100 / 10 }' > "$work/lines.lua"
{ printf 'size 10 10\n'; awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) print "amove " i " 1" }'; } > "$work/distinct.vel"
awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) print "amove(" i ", 1)" }' > "$work/distinct.lua"

for _ in $(seq 1 "$runs"); do
  bench_measure velrun/empty "$velrun" "$work/empty.vel"
  bench_measure velrun/lines "$velrun" "$work/lines.vel"
  bench_measure luac/empty luac5.4 -p "$work/empty.lua"
  bench_measure luac/lines luac5.4 -p "$work/lines.lua"
  bench_measure velrun/distinct "$velrun" "$work/distinct.vel"
  bench_measure luac/distinct luac5.4 -p "$work/distinct.lua"
done

echo "$n literal lines, whole process, medians of $runs rounds:"
bench_medians | tee "$work/medians" | awk '{ printf "  %-16s %8.3f s %8.1f MiB peak\n", $1, $2, $3 }'
awk -v n="$n" '{ mib[$1] = $3 }
  END {
    printf "resident bytes per line: velrun %.1f, luac -p %.1f; all lines different: velrun %.1f, luac -p %.1f\n",
      (mib["velrun/lines"] - mib["velrun/empty"]) * 1048576 / n, (mib["luac/lines"] - mib["luac/empty"]) * 1048576 / n,
      (mib["velrun/distinct"] - mib["velrun/empty"]) * 1048576 / n, (mib["luac/distinct"] - mib["luac/empty"]) * 1048576 / n
  }' "$work/medians"
echo "time, velrun / luac -p (median over rounds): whole process $(bench_paired_ratio velrun/lines luac/lines)," \
  "less each empty run $(bench_paired_ratio velrun/lines luac/lines velrun/empty luac/empty)"
echo "all lines different: whole process $(bench_paired_ratio velrun/distinct luac/distinct)," \
  "less each empty run $(bench_paired_ratio velrun/distinct luac/distinct velrun/empty luac/empty)"
