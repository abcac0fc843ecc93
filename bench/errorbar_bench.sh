#!/usr/bin/env bash
# Scatter graphs with error bars from a data file of N rows (x, y, error), drawn by velrun
# (DATA, markers and error bars) and by matplotlib's errorbar on the same file, to PNG (150 dpi)
# and PDF, side by side in one run. The runs go in rounds (each round runs every side once), and
# each figure is the median of RUNS rounds: wall time and peak memory (resident set).
#   bench/errorbar_bench.sh [VELRUN] [ROWS...]     (default build/velrun 100000 1000000)
# matplotlib comes from Debian's python3-matplotlib, installed here when it is missing.
set -euo pipefail
velrun=$(realpath "${1:-build/velrun}")
shift || true
rows=("$@")
[ ${#rows[@]} -eq 0 ] && rows=(100000 1000000)
runs=${RUNS:-5}
python=/usr/bin/python3
[ -x "$velrun" ] || { echo "errorbar_bench.sh: no velrun at $velrun (make build)" >&2; exit 2; }
if ! "$python" -c "import matplotlib" 2>/dev/null; then
  apt-get install -y -q python3-matplotlib >/dev/null ||
    { apt-get update -q >/dev/null && apt-get install -y -q python3-matplotlib >/dev/null; }
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same graph on both sides: a 16 x 12 cm page, dots of 0.04 cm, error bar ends 0.05 cm.
cat > "$work/scatter.vel" <<'VEL'
size 16 12
begin graph
  size 16 12
  title "Measurements"
  xtitle "Dose (mg)"
  ytitle "Response"
  data scatter.dat d1=c1,c2 d2=c1,c3
  d1 marker dot msize 0.04 color blue err d2 errwidth 0.05
end graph
VEL
cat > "$work/scatter.py" <<'PY'
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
x, y, e = np.loadtxt("scatter.dat", unpack=True)
fig, ax = plt.subplots(figsize=(16 / 2.54, 12 / 2.54))
ax.errorbar(x, y, yerr=e, fmt="o", markersize=0.04 / 2.54 * 72, color="blue",
            elinewidth=0.25, capsize=0.025 / 2.54 * 72)
ax.set_title("Measurements")
ax.set_xlabel("Dose (mg)")
ax.set_ylabel("Response")
fig.savefig(sys.argv[1], dpi=150)
PY

# One run: "seconds peak_kilobytes".
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1 </dev/null
  cat "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-9s %-6s %-10s %12s %12s\n' rows format program "median s" "peak MB"
for n in "${rows[@]}"; do
  sh "$here/../examples/graphs/make_scatter.sh" "$n" "$work/scatter.dat"
  sides=("png kvel" "pdf kvel" "png matplotlib" "pdf matplotlib")
  for r in $(seq 1 "$runs"); do
    for side in "${sides[@]}"; do
      set -- $side
      out="$work/out.$1"
      if [ "$2" = kvel ]; then
        result=$(cd "$work" && measure "$velrun" -o "$out" --dpi 150 scatter.vel)
      else
        result=$(cd "$work" && measure "$python" scatter.py "$out")
      fi
      echo "$result" >> "$work/$1.$2.$n"
    done
  done
  for side in "${sides[@]}"; do
    set -- $side
    t=$(awk '{ print $1 }' "$work/$1.$2.$n" | median)
    m=$(awk '{ print $2 }' "$work/$1.$2.$n" | median)
    printf '%-9s %-6s %-10s %12.2f %12.1f\n' "$n" "$1" "$2" "$t" "$(echo "$m" | awk '{ print $1 / 1024 }')"
  done
done
