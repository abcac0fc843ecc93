#!/bin/sh
# Writes the data of bigfile.vel: N points (default 1000000) of a slow wave with noise,
# "x y" per line, into OUT (default bigfile.dat).
n=${1:-1000000}
out=${2:-bigfile.dat}
awk -v n="$n" 'BEGIN {
  srand(12345);
  for (i = 1; i <= n; i++) {
    x = i / n * 100;
    y = sin(x / 8) * 3 + sin(x * 1.7) * 0.6 + (rand() - 0.5) * 0.8;
    printf "%.5f %.4f\n", x, y;
  }
}' > "$out"
