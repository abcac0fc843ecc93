#!/bin/sh
# Writes figure.eps, the picture that with_figure.vel includes: a plot by gnuplot's postscript
# eps terminal where gnuplot is installed, else a drawing turned into EPS by ghostscript's
# eps2write. OUT (default figure.eps) is where it goes.
out=${1:-figure.eps}
if command -v gnuplot > /dev/null 2>&1; then
  gnuplot -e "set terminal postscript eps monochrome dashed size 4,2.5 font 'Helvetica,16'; \
              set output '$out'; set key top right; set xrange [0:10]; \
              set xlabel 'time (s)'; set ylabel 'signal'; \
              plot exp(-x/4)*cos(2*x) title 'damped' lw 3, exp(-x/4) title 'envelope' dt 2 lw 2"
else
  ps=$(mktemp)
  cat > "$ps" <<'PS'
%!PS
/Helvetica findfont 20 scalefont setfont
3 setlinewidth 60 60 moveto 0 1 300 { dup 60 add exch 20 div dup cos exch -0.1 mul 2.718 exch exp mul 80 mul 140 add lineto } for stroke
1 setlinewidth 60 40 moveto 370 40 lineto 60 40 moveto 60 240 lineto stroke
200 20 moveto (time) show
showpage
PS
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile="$out" "$ps"
  rm -f "$ps"
fi
