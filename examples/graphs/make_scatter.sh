#!/bin/sh
# Writes the data of scatter.vel: N measurements (default 1000000) of "x y error" per line, a
# noisy line whose error grows with x, into OUT (default scatter.dat).
n=${1:-1000000}
out=${2:-scatter.dat}
awk -v n="$n" 'BEGIN {
  srand(4711);
  for (i = 1; i <= n; i++) {
    x = rand() * 10;
    e = 0.2 + x * 0.08;
    y = 2 + x * 0.7 + (rand() + rand() + rand() - 1.5) * e * 1.5;
    printf "%.5f %.4f %.4f\n", x, y, e;
  }
}' > "$out"
