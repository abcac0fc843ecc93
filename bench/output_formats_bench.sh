#!/usr/bin/env bash
# The file devices against the clock, run by hand (not part of the tests):
#
#   bench/output_formats_bench.sh build/velrun [OUTDIR]
#
# Draws a line of 100,000 and one of 1,000,000 segments and a page of 2,000 labels into every
# format with velrun -o, and the same line plots with gnuplot's pdfcairo, svg and pngcairo
# terminals and matplotlib's PDF, SVG and Agg backends when they are installed (Debian's
# gnuplot-nox and python3-matplotlib). Prints one row per run: the tool, the drawing, the
# format, the seconds, the peak memory (KB) and the file's size (bytes).
set -uo pipefail
velrun="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
timer=/usr/bin/time

# run TOOL DRAWING FORMAT FILE COMMAND...
run() {
  local tool="$1" drawing="$2" format="$3" file="$4"
  shift 4
  rm -f "$file"
  $timer -f "%e %M" -o "$out/time.txt" "$@" > /dev/null 2>&1
  read -r seconds memory < "$out/time.txt"
  printf '%-10s %-14s %-4s %8s s %9s KB %11s bytes\n' "$tool" "$drawing" "$format" "$seconds" \
    "$memory" "$(stat -c %s "$file" 2>/dev/null || echo -)"
}

# The lines: y = sin of x, N segments across a 16 x 10 cm page.
for n in 100000 1000000; do
  cat > "$out/line$n.vel" <<VEL
size 16 10
set lwidth 0.01
amove 1 5
for i = 1 to $n
   aline 1+14*i/$n 5+4*sin(i*0.002)*cos(i*0.00003)
next i
VEL
  awk -v n=$n 'BEGIN { for (i = 0; i <= n; ++i) printf "%.6f %.6f\n", 1 + 14 * i / n, 5 + 4 * sin(i * 0.002) * cos(i * 0.00003) }' > "$out/line$n.dat"
done
# The labels: 2,000 short texts in a grid.
cat > "$out/labels.vel" <<'VEL'
size 21 29.7
set hei 0.25 font rm
for i = 0 to 1999
   row = int(i/40)
   amove 0.5+(i-row*40)*0.51 1+row*0.55
   text Ab1
next i
VEL

for drawing in line100000 line1000000 labels; do
  for format in pdf svg eps ps png; do
    run velrun "$drawing" $format "$out/$drawing.$format" "$velrun" -o "$out/$drawing.$format" "$out/$drawing.vel"
  done
done

if command -v gnuplot > /dev/null; then
  for n in 100000 1000000; do
    for t in "pdfcairo pdf 16cm,10cm" "svg svg 567,354" "pngcairo png 1890,1181"; do
      set -- $t
      run gnuplot "line$n" "$2" "$out/gp$n.$2" gnuplot -e "set terminal $1 size $3; ; set output '$out/gp$n.$2'; unset key; plot '$out/line$n.dat' with lines"
    done
  done
fi

py=/usr/bin/python3
if $py -c "import matplotlib" 2> /dev/null; then
  for n in 100000 1000000; do
    for f in pdf svg png; do
      run matplotlib "line$n" "$f" "$out/mpl$n.$f" $py -c "
import matplotlib; matplotlib.use('Agg')
import matplotlib.pyplot as plt, numpy as np
d = np.loadtxt('$out/line$n.dat')
fig = plt.figure(figsize=(16/2.54, 10/2.54))
plt.plot(d[:,0], d[:,1], linewidth=0.3)
fig.savefig('$out/mpl$n.$f', dpi=300)"
    done
  done
fi
