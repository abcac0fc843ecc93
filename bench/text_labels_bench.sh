#!/usr/bin/env bash
# Text in the vector formats against the clock and in bytes, run by hand (not part of the
# tests):
#
#   bench/text_labels_bench.sh build/velrun [RUNS] [OUTDIR]
#
# The same 2,000 labels ("Point N (a, b)" in a grid of 10 columns and 200 rows on an A4 page,
# Roman 0.1 cm high, 2.83 pt) drawn
# by velrun -o into PDF, SVG and EPS, by gnuplot's pdfcairo and svg terminals and by
# matplotlib's PDF and SVG backends, in one run, each RUNS times (at least 5) in turn. Prints
# per tool and format the median seconds of the whole process and the file's size. Installs
# gnuplot-nox and python3-matplotlib with apt-get when they are missing and it may (root).
set -uo pipefail
velrun="$1"
runs="${2:-5}"
[ "$runs" -ge 5 ] || runs=5
out="${3:-$(mktemp -d)}"
mkdir -p "$out"

if [ "$(id -u)" -eq 0 ]; then
  for p in gnuplot-nox python3-matplotlib; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$p" > /dev/null 2>&1
  done
fi
python=/usr/bin/python3

# The labels: 10 columns 2 cm apart by 200 rows 0.14 cm apart, from 0.5 cm in and 1 cm up.
awk 'BEGIN {
  print "size 21 29.7"; print "set hei 0.1"; print "set font rm"
  for (i = 0; i < 2000; ++i) {
    row = int(i / 10); col = i - row * 10
    printf "amove %.2f %.2f\ntext Point %d (a, b)\n", 0.5 + col * 2, 1 + row * 0.14, i
  }
}' > "$out/labels.vel"
awk 'BEGIN {
  print "set xrange [0:21]; set yrange [0:29.7]; unset border; unset tics; unset key"
  print "set lmargin 0; set rmargin 0; set tmargin 0; set bmargin 0"
  for (i = 0; i < 2000; ++i) {
    row = int(i / 10); col = i - row * 10
    printf "set label \"Point %d (a, b)\" at %.2f,%.2f font \"Times,2.83\"\n", i, 0.5 + col * 2, 1 + row * 0.14
  }
  print "plot NaN notitle"
}' > "$out/labels.gp"
cat > "$out/labels.py" <<'PY'
import sys
import matplotlib
matplotlib.use(sys.argv[1])
import matplotlib.pyplot as plt
fig = plt.figure(figsize=(21 / 2.54, 29.7 / 2.54))
for i in range(2000):
    row, col = divmod(i, 10)
    fig.text((0.5 + col * 2) / 21, (1 + row * 0.14) / 29.7, "Point %d (a, b)" % i,
             fontsize=2.83, family="serif")
fig.savefig(sys.argv[2])
PY

# The commands, one per tool and format: NAME|FILE|COMMAND.
jobs=(
  "velrun pdf|$out/kvel.pdf|$velrun -o $out/kvel.pdf $out/labels.vel"
  "velrun svg|$out/kvel.svg|$velrun -o $out/kvel.svg $out/labels.vel"
  "velrun eps|$out/kvel.eps|$velrun -o $out/kvel.eps $out/labels.vel"
)
if command -v gnuplot > /dev/null; then
  { echo "set terminal pdfcairo size 21cm,29.7cm"; echo "set output '$out/gnuplot.pdf'"; } > "$out/pdfcairo.gp"
  { echo "set terminal svg size 595,842"; echo "set output '$out/gnuplot.svg'"; } > "$out/svg.gp"
  jobs+=("gnuplot pdfcairo|$out/gnuplot.pdf|gnuplot $out/pdfcairo.gp $out/labels.gp")
  jobs+=("gnuplot svg|$out/gnuplot.svg|gnuplot $out/svg.gp $out/labels.gp")
fi
if $python -c 'import matplotlib' 2> /dev/null; then
  jobs+=("matplotlib pdf|$out/mpl.pdf|$python $out/labels.py pdf $out/mpl.pdf")
  jobs+=("matplotlib svg|$out/mpl.svg|$python $out/labels.py svg $out/mpl.svg")
fi

# Each round runs every job once, so that the tools share the machine's state alike.
for ((r = 0; r < runs; ++r)); do
  for i in "${!jobs[@]}"; do
    IFS='|' read -r name file command <<< "${jobs[$i]}"
    start=$(date +%s.%N)
    eval "$command" > /dev/null 2>&1
    end=$(date +%s.%N)
    echo "$i $(echo "$end - $start" | bc)" >> "$out/times.txt"
  done
done

printf '%-18s %10s %12s\n' "tool, format" "median s" "bytes"
for i in "${!jobs[@]}"; do
  IFS='|' read -r name file _ <<< "${jobs[$i]}"
  median=$(awk -v i="$i" '$1 == i { print $2 }' "$out/times.txt" | sort -g |
           awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  printf '%-18s %10.3f %12s\n' "$name" "$median" "$(stat -c %s "$file" 2>/dev/null || echo -)"
done
