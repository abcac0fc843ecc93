#!/usr/bin/env bash
# The file formats against gnuplot and matplotlib, every tool doing the same work, run by hand
# after `make build`:
#
#   bench/output_formats_bench.sh [VELRUN] [OUTDIR]      env: RUNS (5)
#
# The drawings:
#   line100000, line1000000  a data file of that many "x y" points drawn as a line with axes
#                            on a 16 x 10 cm page: a KVEL graph block reading the file, gnuplot
#                            plotting it, matplotlib loading and plotting it
#   labels                   2,000 short labels on an A4 page (text, set label, fig.text)
# each into PDF, SVG, EPS and PNG at 300 dpi (gnuplot's pdfcairo, svg, epscairo and pngcairo
# terminals; matplotlib's PDF, SVG, PS and Agg backends). gnuplot-nox and python3-matplotlib
# are installed when missing. Every tool runs once per round, RUNS rounds; the figures are the
# medians of whole-process wall time and peak memory, with each file's size.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
velrun=$(realpath "${1:-build/velrun}")
runs=${RUNS:-5}
. "$repo/bench/lib.sh"
out="${2:-$bench_work/out}"
mkdir -p "$out"
out=$(realpath "$out")
[ -x "$velrun" ] || { echo "output_formats_bench.sh: no velrun at $velrun (make build)" >&2; exit 2; }
bench_need gnuplot gnuplot-nox
bench_need_matplotlib
py=/usr/bin/python3
formats="pdf svg eps png"
drawings=${DRAWINGS:-"line100000 line1000000 labels"}

# The lines: a slow wave across x 1..15, y 1..9.
for n in 100000 1000000; do
  awk -v n=$n 'BEGIN { for (i = 0; i <= n; ++i) printf "%.6f %.6f\n", 1 + 14 * i / n, 5 + 4 * sin(i * 0.002) * cos(i * 0.00003) }' \
    > "$out/line$n.dat"
  cat > "$out/line$n.vel" <<VEL
size 16 10
begin graph
  size 16 10
  xaxis min 1 max 15
  yaxis min 0 max 10
  d1 bigfile line$n.dat line
end graph
VEL
  cat > "$out/line$n.gp" <<GP
unset key
set xrange [1:15]
set yrange [0:10]
plot 'line$n.dat' with lines lw 0.5 notitle
GP
  cat > "$out/line$n.py" <<PY
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
d = np.fromfile("line$n.dat", sep=" ").reshape(-1, 2)
fig = plt.figure(figsize=(16 / 2.54, 10 / 2.54))
ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])
ax.plot(d[:, 0], d[:, 1], linewidth=0.25)
ax.set_xlim(1, 15)
ax.set_ylim(0, 10)
fig.savefig(sys.argv[1], dpi=300)
PY
done

# The labels: 2,000 short texts in a grid of 40 columns on 21 x 29.7 cm.
cat > "$out/labels.vel" <<'VEL'
size 21 29.7
set hei 0.25 font rm
for i = 0 to 1999
   row = int(i/40)
   amove 0.5+(i-row*40)*0.51 1+row*0.55
   text Ab1
next i
VEL
awk 'BEGIN {
  print "unset key; unset border; unset tics; set xrange [0:21]; set yrange [0:29.7]"
  print "set lmargin at screen 0; set rmargin at screen 1; set bmargin at screen 0; set tmargin at screen 1"
  for (i = 0; i < 2000; i++) { row = int(i / 40)
    printf "set label %d \"Ab1\" at %.2f,%.2f font \",7\"\n", i + 1, 0.5 + (i - row * 40) * 0.51, 1 + row * 0.55 }
  print "plot -1 notitle"
}' > "$out/labels.gp"
cat > "$out/labels.py" <<'PY'
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
fig = plt.figure(figsize=(21 / 2.54, 29.7 / 2.54))
for i in range(2000):
    row = i // 40
    fig.text((0.5 + (i - row * 40) * 0.51) / 21, (1 + row * 0.55) / 29.7, "Ab1", fontsize=7)
fig.savefig(sys.argv[1], dpi=300)
PY

# gnuplot's terminal for a format and a page (width, height in cm); pngcairo measures fonts
# and pens at 96 pixels an inch, scaled here to the 300 dpi picture.
terminal() {
  local w="$2" h="$3"
  case "$1" in
    pdf) echo "pdfcairo size ${w}cm,${h}cm" ;;
    eps) echo "epscairo size ${w}cm,${h}cm" ;;
    svg) echo "svg size $(awk -v w="$w" -v h="$h" 'BEGIN { printf "%d,%d", w / 2.54 * 72, h / 2.54 * 72 }')" ;;
    png) echo "pngcairo size $(awk -v w="$w" -v h="$h" 'BEGIN { printf "%d,%d", w / 2.54 * 300 + 0.999, h / 2.54 * 300 + 0.999 }') fontscale 3.125 linewidth 3.125" ;;
  esac
}

cd "$out"
for _ in $(seq 1 "$runs"); do
  for drawing in $drawings; do
    if [ "$drawing" = labels ]; then page="21 29.7"; else page="16 10"; fi
    for f in $formats; do
      bench_measure "$drawing/$f/velrun" "$velrun" -o "$out/$drawing.$f" "$drawing.vel"
      bench_measure "$drawing/$f/gnuplot" gnuplot -e "set terminal $(terminal $f $page); set output '$out/gp_$drawing.$f'" "$drawing.gp"
      bench_measure "$drawing/$f/matplotlib" $py "$drawing.py" "$out/mpl_$drawing.$f"
    done
  done
done

echo "Whole process, medians of $runs runs in rounds; ratios are velrun's median over the peer's:"
printf '  %-12s %-4s %-10s %9s %9s %11s %7s\n' drawing fmt tool seconds "MiB peak" bytes ratio
bench_medians | tr / ' ' | while read -r drawing f tool seconds mib _; do
  case $tool in velrun) file="$drawing.$f" ;; gnuplot) file="gp_$drawing.$f" ;; *) file="mpl_$drawing.$f" ;; esac
  [ "$tool" = velrun ] && base=$seconds
  ratio=$(awk -v a="$base" -v b="$seconds" 'BEGIN { if (b > 0) printf "%.2f", a / b }')
  [ "$tool" = velrun ] && ratio=""
  printf '  %-12s %-4s %-10s %9.3f %9.1f %11s %7s\n' "$drawing" "$f" "$tool" "$seconds" "$mib" \
    "$(stat -c %s "$file" 2>/dev/null || echo -)" "$ratio"
done
