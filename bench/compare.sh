#!/usr/bin/env bash
# The interpreter against Lua 5.4: the same loop `s = s+i*0.5` and the same recursive fib in
# velrun and lua5.4 (installed when missing), whole processes side by side in rounds. Prints
# the medians of each and the ratios, both the median over rounds of velrun's time over Lua's
# in the same round, and the same with each tool's empty script of that round taken off (the
# work without start-up). Run by hand after `make build`:
#
#   bench/compare.sh [VELRUN] [N_LOOP] [FIB_N]      env: RUNS (5)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
velrun=$(realpath "${1:-build/velrun}")
n_loop=${2:-10000000}
fib_n=${3:-30}
runs=${RUNS:-5}
. "$repo/bench/lib.sh"
[ -x "$velrun" ] || { echo "compare.sh: no velrun at $velrun (make build)" >&2; exit 2; }
bench_need lua5.4 lua5.4
work="$bench_work"

printf 'size 10 10\n' > "$work/empty.vel"
printf 'size 10 10\ns = 0\nfor i = 1 to %d\ns = s+i*0.5\nnext i\n' "$n_loop" > "$work/loop.vel"
printf 'size 10 10\nsub fib n\nif n<2 then\nreturn n\nelse\nreturn fib(n-1)+fib(n-2)\nend if\nend sub\ny = fib(%d)\n' \
  "$fib_n" > "$work/fib.vel"
echo "" > "$work/empty.lua"
printf 'local s = 0\nfor i = 1, %d do s = s + i*0.5 end\n' "$n_loop" > "$work/loop_local.lua"
printf 's = 0\nfor i = 1, %d do s = s + i*0.5 end\n' "$n_loop" > "$work/loop_global.lua"
printf 'function fib(n) if n < 2 then return n else return fib(n-1) + fib(n-2) end end\ny = fib(%d)\n' \
  "$fib_n" > "$work/fib.lua"

for _ in $(seq 1 "$runs"); do
  bench_measure velrun/empty "$velrun" "$work/empty.vel"
  bench_measure lua/empty lua5.4 "$work/empty.lua"
  bench_measure velrun/loop "$velrun" "$work/loop.vel"
  bench_measure lua/loop-globals lua5.4 "$work/loop_global.lua"
  bench_measure lua/loop-locals lua5.4 "$work/loop_local.lua"
  bench_measure velrun/fib "$velrun" "$work/fib.vel"
  bench_measure lua/fib lua5.4 "$work/fib.lua"
done

calls=$(awk -v n="$fib_n" 'BEGIN { a = 1; b = 1; for (i = 2; i <= n + 1; i++) { c = a + b; a = b; b = c } print 2 * a - 1 }')
echo "loop of $n_loop iterations, fib($fib_n) of $calls calls; whole process, medians of $runs rounds:"
bench_medians | awk '{ printf "  %-18s %8.3f s %7.1f MiB peak\n", $1, $2, $3 }'
echo "ratios, velrun / lua, median over rounds (whole process; less each tool's empty run of the round):"
printf '  %-18s %6s  %6s\n' "loop / globals" "$(bench_paired_ratio velrun/loop lua/loop-globals)" \
  "$(bench_paired_ratio velrun/loop lua/loop-globals velrun/empty lua/empty)"
printf '  %-18s %6s  %6s\n' "loop / locals" "$(bench_paired_ratio velrun/loop lua/loop-locals)" \
  "$(bench_paired_ratio velrun/loop lua/loop-locals velrun/empty lua/empty)"
printf '  %-18s %6s  %6s\n' "fib" "$(bench_paired_ratio velrun/fib lua/fib)" \
  "$(bench_paired_ratio velrun/fib lua/fib velrun/empty lua/empty)"
