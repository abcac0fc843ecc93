#!/usr/bin/env bash
# The BIGFILE line of examples/graphs/bigfile.vel at 10^5, 10^6 and 10^7 points, drawn by
# velrun -o to PNG and PDF beside two peers doing the same drawing of the same file:
#   floor       build/cairo_floor: the file parsed and the line stroked by cairo alone, same
#               page, dpi and pen (no axes); the least any cairo program can spend
#   matplotlib  a line plot of the file with axes and titles, Agg PNG at 300 dpi and PDF
# Every run is timed as a whole process (wall seconds, peak memory from /usr/bin/time %M).
# The tools run side by side in rounds (each tool once per round, RUNS rounds) and the
# figures are medians. Run by hand from the repository after `make build`:
#
#   bench/bigfile_bench.sh [VELRUN] [FLOOR]      env: RUNS (5), POINTS ("100000 1000000 10000000"),
#                                                     BEFORE (another velrun, run in the same rounds)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
velrun=$(realpath "${1:-build/velrun}")
floor=$(realpath "${2:-build/cairo_floor}")
runs=${RUNS:-5}
before=${BEFORE:+$(realpath "$BEFORE")}
points=${POINTS:-"100000 1000000 10000000"}
py=/usr/bin/python3   # Debian's python3, where python3-matplotlib installs
. "$repo/bench/lib.sh"

[ -x "$velrun" ] || { echo "bigfile_bench.sh: no velrun at $velrun (make build)" >&2; exit 2; }
[ -x "$floor" ] || { echo "bigfile_bench.sh: no cairo_floor at $floor (make build)" >&2; exit 2; }
bench_need_matplotlib
work="$bench_work"

cat > "$work/plot.py" <<'PY'
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
data, out = sys.argv[1], sys.argv[2]
d = np.fromfile(data, sep=" ").reshape(-1, 2)
fig = plt.figure(figsize=(16 / 2.54, 12 / 2.54))
ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])
ax.plot(d[:, 0], d[:, 1], color="blue", linewidth=0.25)
ax.set_xlim(0, 100)
ax.set_ylim(-5, 5)
ax.set_title("A million points")
ax.set_xlabel("Time (s)")
ax.set_ylabel("Signal (mV)")
fig.savefig(out, dpi=300)
PY

for n in $points; do
  dir="$work/$n"
  mkdir -p "$dir"
  sh "$repo/examples/graphs/make_bigfile.sh" "$n" "$dir/bigfile.dat"
  cp "$repo/examples/graphs/bigfile.vel" "$dir/"
  cd "$dir"
  for _ in $(seq 1 "$runs"); do
    for format in png pdf; do
      bench_measure "$n/velrun/$format" "$velrun" -o "$dir/out.$format" bigfile.vel
      [ -z "$before" ] || bench_measure "$n/before/$format" "$before" -o "$dir/before.$format" bigfile.vel
      bench_measure "$n/floor/$format" "$floor" "$format" bigfile.dat "$dir/floor.$format"
      bench_measure "$n/matplotlib/$format" $py "$work/plot.py" bigfile.dat "$dir/mpl.$format"
    done
  done
  cd "$work"
  rm -f "$dir/bigfile.dat"
done

echo "BIGFILE line, whole process, medians of $runs runs in rounds (points, tool, format):"
bench_medians | tee "$work/medians" | tr / ' ' |
  awk '{ printf "  %-9s %-10s %-4s %9.3f s %9.1f MiB peak   (%d runs)\n", $1, $2, $3, $4, $5, $6 }'
echo
awk '
  { sec[$1] = $2; mib[$1] = $3 }
  function ratio(label, a, b) {
    if (b > 0 && a > 0) printf "  %-46s %6.2f\n", label, a / b
  }
  END {
    print "Ratios of the medians:"
    ratio("10^7 PNG time, velrun / cairo floor", sec["10000000/velrun/png"], sec["10000000/floor/png"])
    ratio("10^6 PNG time, velrun / matplotlib", sec["1000000/velrun/png"], sec["1000000/matplotlib/png"])
    ratio("PDF peak memory, velrun 10^7 / 10^5", mib["10000000/velrun/pdf"], mib["100000/velrun/pdf"])
    ratio("PNG peak memory, velrun 10^7 / 10^5", mib["10000000/velrun/png"], mib["100000/velrun/png"])
    ratio("10^7 PDF time, velrun / cairo floor", sec["10000000/velrun/pdf"], sec["10000000/floor/pdf"])
    ratio("10^7 PNG time, before / cairo floor", sec["10000000/before/png"], sec["10000000/floor/png"])
    ratio("10^6 PNG time, before / matplotlib", sec["1000000/before/png"], sec["1000000/matplotlib/png"])
    ratio("PDF peak memory, before 10^7 / 10^5", mib["10000000/before/pdf"], mib["100000/before/pdf"])
  }' "$work/medians"
