#!/usr/bin/env bash
# Runs the same loop and the same recursive fib in velrun and in Lua 5.4, side by side in one
# run, and prints the cost per iteration and per call and the ratios. Each figure is the best of
# a few runs of the whole process, less the best run of an empty script (start-up and page).
#   bench/compare.sh [VELRUN] [N_LOOP] [FIB_N]
set -euo pipefail
velrun=${1:-build/velrun}
n_loop=${2:-2000000}
fib_n=${3:-25}
runs=${RUNS:-5}
command -v lua5.4 >/dev/null || { echo "compare.sh: needs lua5.4 (apt-get install lua5.4)" >&2; exit 2; }
[ -x "$velrun" ] || { echo "compare.sh: no velrun at $velrun (make build)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'size 10 10\n' > "$work/empty.vel"
printf 'size 10 10\ns = 0\nfor i = 1 to %d\ns = s+i*0.5\nnext i\n' "$n_loop" > "$work/loop.vel"
printf 'size 10 10\nsub fib n\nif n<2 then\nreturn n\nelse\nreturn fib(n-1)+fib(n-2)\nend if\nend sub\ny = fib(%d)\n' \
  "$fib_n" > "$work/fib.vel"
echo "" > "$work/empty.lua"
printf 'local s = 0\nfor i = 1, %d do s = s + i*0.5 end\n' "$n_loop" > "$work/loop_local.lua"
printf 's = 0\nfor i = 1, %d do s = s + i*0.5 end\n' "$n_loop" > "$work/loop_global.lua"
printf 'function fib(n) if n < 2 then return n else return fib(n-1) + fib(n-2) end end\ny = fib(%d)\n' \
  "$fib_n" > "$work/fib.lua"

# The best wall time of `runs` runs, in nanoseconds.
best() {
  local best_ns=""
  for _ in $(seq 1 "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 </dev/null || true
    t1=$(date +%s%N)
    local d=$((t1 - t0))
    if [ -z "$best_ns" ] || [ "$d" -lt "$best_ns" ]; then best_ns=$d; fi
  done
  echo "$best_ns"
}

calls=$(awk -v n="$fib_n" 'BEGIN { a = 1; b = 1; for (i = 2; i <= n + 1; i++) { c = a + b; a = b; b = c } print 2 * a - 1 }')

vel0=$(best "$velrun" "$work/empty.vel")
lua0=$(best lua5.4 "$work/empty.lua")
vel_loop=$(( $(best "$velrun" "$work/loop.vel") - vel0 ))
vel_fib=$(( $(best "$velrun" "$work/fib.vel") - vel0 ))
lua_local=$(( $(best lua5.4 "$work/loop_local.lua") - lua0 ))
lua_global=$(( $(best lua5.4 "$work/loop_global.lua") - lua0 ))
lua_fib=$(( $(best lua5.4 "$work/fib.lua") - lua0 ))

awk -v vl="$vel_loop" -v vf="$vel_fib" -v ll="$lua_local" -v lg="$lua_global" -v lf="$lua_fib" \
    -v n="$n_loop" -v c="$calls" 'BEGIN {
  printf "loop, per iteration: velrun %.1f ns, lua locals %.1f ns, lua globals %.1f ns; ratio to globals %.1f\n",
         vl / n, ll / n, lg / n, (lg > 0 ? vl / lg : 0)
  printf "fib, per call (%d calls): velrun %.1f ns, lua %.1f ns; ratio %.1f\n",
         c, vf / c, lf / c, (lf > 0 ? vf / lf : 0)
}'
