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
#   bench/bigfile_bench.sh [VELRUN] [FLOOR]      env: RUNS (5), POINTS ("100000 1000000 10000000")
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
velrun=$(realpath "${1:-build/velrun}")
floor=$(realpath "${2:-build/cairo_floor}")
runs=${RUNS:-5}
points=${POINTS:-"100000 1000000 10000000"}
py=/usr/bin/python3   # Debian's python3, where python3-matplotlib installs

[ -x "$velrun" ] || { echo "bigfile_bench.sh: no velrun at $velrun (make build)" >&2; exit 2; }
[ -x "$floor" ] || { echo "bigfile_bench.sh: no cairo_floor at $floor (make build)" >&2; exit 2; }
if ! $py -c "import matplotlib" 2>/dev/null; then
  apt-get install -y python3-matplotlib >/dev/null 2>&1 ||
    { apt-get update >/dev/null && apt-get install -y python3-matplotlib >/dev/null; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
samples="$work/samples"
: > "$samples"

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

# measure N TOOL FORMAT COMMAND...: one run, its wall seconds and peak KB added to the samples.
measure() {
  local n="$1" tool="$2" format="$3"
  shift 3
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null 2>"$work/err" </dev/null; then
    echo "bigfile_bench.sh: $tool $format $n failed:" >&2
    cat "$work/err" >&2
  fi
  t1=$(date +%s%N)
  echo "$n $tool $format $(( (t1 - t0) / 1000000 )) $(tail -n 1 "$work/mem")" >> "$samples"
}

for n in $points; do
  dir="$work/$n"
  mkdir -p "$dir"
  sh "$repo/examples/graphs/make_bigfile.sh" "$n" "$dir/bigfile.dat"
  cp "$repo/examples/graphs/bigfile.vel" "$dir/"
  for _ in $(seq 1 "$runs"); do
    for format in png pdf; do
      (cd "$dir" && measure "$n" velrun "$format" "$velrun" -o "$dir/out.$format" bigfile.vel)
      measure "$n" floor "$format" "$floor" "$format" "$dir/bigfile.dat" "$dir/floor.$format"
      measure "$n" matplotlib "$format" $py "$work/plot.py" "$dir/bigfile.dat" "$dir/mpl.$format"
    done
  done
  rm -f "$dir/bigfile.dat"
done

# The medians, one row per points, tool and format; then the ratios the targets name.
awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { key = $1 " " $2 " " $3
    if (!(key in count)) order[++keys] = key
    c = ++count[key]; ms[key, c] = $4; kb[key, c] = $5 }
  END {
    for (k = 1; k <= keys; k++) {
      key = order[k]; n = count[key]
      for (i = 1; i <= n; i++) { a[i] = ms[key, i]; b[i] = kb[key, i] }
      split(key, f, " ")
      s = median(a, n) / 1000; m = median(b, n) / 1024
      printf "%-9s %-10s %-4s %9.3f s %9.1f MiB   (median of %d)\n", f[1], f[2], f[3], s, m, n
      print key, s, m > "/dev/stderr"
    }
  }' "$samples" 2> "$work/medians"
echo
awk '
  { sec[$1 " " $2 " " $3] = $4; mib[$1 " " $2 " " $3] = $5 }
  function ratio(label, a, b) {
    if (b > 0 && a > 0) printf "%-48s %6.2f\n", label, a / b
  }
  END {
    ratio("10^7 PNG, velrun / cairo floor (time)", sec["10000000 velrun png"], sec["10000000 floor png"])
    ratio("10^6 PNG, velrun / matplotlib (time)", sec["1000000 velrun png"], sec["1000000 matplotlib png"])
    ratio("PDF peak memory, velrun 10^7 / 10^5", mib["10000000 velrun pdf"], mib["100000 velrun pdf"])
    ratio("PNG peak memory, velrun 10^7 / 10^5", mib["10000000 velrun png"], mib["100000 velrun png"])
    ratio("10^7 PDF, velrun / cairo floor (time)", sec["10000000 velrun pdf"], sec["10000000 floor pdf"])
  }' "$work/medians"
