#!/usr/bin/env bash
# A small graph job and an empty page, whole processes, run by hand after `make build`:
#
#   bench/small_graph_bench.sh [VELRUN]      env: RUNS (9), BEFORE (another velrun)
#
#   graph      a KVEL graph block (title, axis titles, a line) of a 60-point "x y" file to a
#              16 x 12 cm PNG at 300 dpi, beside gnuplot's pngcairo plotting the same file with
#              the same titles into a picture of the same pixels (gnuplot-nox installed when
#              missing)
#   empty      a script of only `size 16 12` to PNG, and the same with no output file
# Each tool runs once per round, RUNS rounds; medians of wall time and peak memory, and the
# median over rounds of velrun's graph time over gnuplot's. With BEFORE set to another velrun
# (an earlier build), it runs in the same rounds too and its ratios are printed beside.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
velrun=$(realpath "${1:-build/velrun}")
runs=${RUNS:-9}
before=${BEFORE:+$(realpath "$BEFORE")}
. "$repo/bench/lib.sh"
[ -x "$velrun" ] || { echo "small_graph_bench.sh: no velrun at $velrun (make build)" >&2; exit 2; }
bench_need gnuplot gnuplot-nox
work="$bench_work"
cd "$work"

awk 'BEGIN { for (i = 1; i <= 60; i++) printf "%d %.4f\n", i, 10 * exp(-i / 20) + sin(i / 3) }' > small.dat
cat > graph.vel <<'VEL'
size 16 12
begin graph
  size 16 12
  title "Decay"
  xtitle "Time (s)"
  ytitle "Level"
  data small.dat
  d1 line color blue
end graph
VEL
cat > graph.gp <<'GP'
set terminal pngcairo size 1890,1418 fontscale 3.125 linewidth 3.125
set output 'gp.png'
unset key
set title "Decay"
set xlabel "Time (s)"
set ylabel "Level"
plot 'small.dat' with lines lc rgb "blue" notitle
GP
printf 'size 16 12\n' > empty.vel

for _ in $(seq 1 "$runs"); do
  bench_measure velrun/graph-png "$velrun" -o graph.png graph.vel
  bench_measure gnuplot/graph-png gnuplot graph.gp
  bench_measure velrun/empty-png "$velrun" -o empty.png empty.vel
  bench_measure velrun/empty "$velrun" empty.vel
  if [ -n "$before" ]; then
    bench_measure before/graph-png "$before" -o graph.png graph.vel
    bench_measure before/empty-png "$before" -o empty.png empty.vel
    bench_measure before/empty "$before" empty.vel
  fi
done

echo "Whole process, medians of $runs rounds:"
bench_medians | awk '{ printf "  %-20s %8.4f s %7.1f MiB peak\n", $1, $2, $3 }'
echo "graph to PNG, velrun / gnuplot pngcairo (median over rounds): $(bench_paired_ratio velrun/graph-png gnuplot/graph-png)"
if [ -n "$before" ]; then
  echo "graph to PNG, before / gnuplot pngcairo (median over rounds): $(bench_paired_ratio before/graph-png gnuplot/graph-png)"
  echo "empty to PNG, velrun / before (median over rounds): $(bench_paired_ratio velrun/empty-png before/empty-png)"
  echo "empty, velrun / before (median over rounds): $(bench_paired_ratio velrun/empty before/empty)"
fi
