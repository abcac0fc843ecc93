#!/usr/bin/env bash
# Included EPS pictures through every output format. Each file of the table (real ones made
# here by gnuplot and ghostscript's eps2write where they are installed, and small hand-made
# damaged ones) is placed 4 cm wide at (2, 2) with a blue box drawn after it, written as PNG,
# PDF, SVG, EPS and PS, and read back (ghostscript, poppler, librsvg). A picture that should
# show must show in every format and the formats must agree; a file that is refused gives
# its message and exit status 1; and whatever the file holds, the PostScript outputs stay
# readable by ghostscript and the drawing after the picture is there.
set -uo pipefail
velrun="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
probe="$2"

dpi=100
. "$(dirname "$0")/file_formats_lib.sh"
# Share of pixels that may differ between two formats' pictures of one drawing (the readers
# draw the included picture's own anti-aliasing a little differently).
agreement=0.01


# The hand-made pictures: a red rectangle filling the box 10 10 110 60 (4 x 2 cm when placed).
red='1 0 0 setrgbcolor 10 10 100 50 rectfill'
eps_text() { printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: %s\n%s\n' "$1" "$2"; }
eps_text "10 10 110 60" "$red showpage" > "$work/plain.eps"
eps_text "10 10 110 60" "$red showpage" | tr '\n' '\r' > "$work/cr.eps"
eps_text "10 10 110 60" "$red showpage" | sed 's/$/\r/' > "$work/crlf.eps"
eps_text "10 10 110 60" "1 2 3 /left 5 dict begin mark save $red 4 5 6" > "$work/stack.eps"
eps_text "10 10 110 60" "$red end end end cleardictstack" > "$work/dicts.eps"
eps_text "10 10 110 60" "$red 1 0 0 setrgbcolor 0 0 moveto 10 10 {lineto" > "$work/truncated.eps"
eps_text "10 10 110 60" "$red (an unfinished string" > "$work/open_string.eps"
eps_text "10 10 110 60" "$red 1 0 div" > "$work/failing.eps"
eps_text "10 10 110 60" "$red %KVEL-end-of-included-file" > "$work/marker.eps"
eps_text "10 10 110 60" "/count {0} def /restore {pop} def /end {} def $red 7 8 9" > "$work/redefined.eps"
eps_text "110 60 10 10" "$red" > "$work/inverted.eps"
eps_text "0 0 1e9 1e9" "$red" > "$work/huge.eps"
printf '%%!PS-Adobe-3.0 EPSF-3.0\n%s\n' "$red" > "$work/nobox.eps"
printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: (atend)\n%%%%EndComments\n%s\n%%%%Trailer\n%%%%BoundingBox: 10 10 110 60\n%%%%EOF\n' \
  "$red" > "$work/atend.eps"
# A DOS-binary EPS: the 30-byte header (mark, PostScript offset and length, a TIFF preview's
# offset and length, checksum), the PostScript section, then the preview's bytes.
ps=$(eps_text "10 10 110 60" "$red showpage")
length=${#ps}
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
{
  printf '\xc5\xd0\xd3\xc6'; le32 30; le32 "$length"; le32 0; le32 0; le32 $((30 + length)); le32 8
  printf '\xff\xff'
  printf '%s' "$ps"
  printf 'II*\0\0\0\0\0'
} > "$work/dos.eps"
{ printf '\xc5\xd0\xd3\xc6'; le32 30; le32 99999; printf '%018d' 0; } > "$work/dos_bad.eps"

# name|file|expected: picture (red in the middle of the box), refused (the message, in every
# format), broken (PostScript outputs carry on past it, the other formats draw its frame and
# say why), producer (a real picture: it shows and the formats agree).
cases=(
  "plain|plain.eps|picture"
  "bounding box at the end|atend.eps|picture"
  "CR line ends|cr.eps|picture"
  "CR LF line ends|crlf.eps|picture"
  "DOS binary with a preview|dos.eps|picture"
  "operands, a dictionary and a save left behind|stack.eps|picture"
  "our dictionaries popped|dicts.eps|broken"
  "the inclusion's end mark in the text|marker.eps|picture"
  "operators defined again|redefined.eps|picture"
  "truncated in a procedure|truncated.eps|broken"
  "truncated in a string|open_string.eps|broken"
  "an error in the picture|failing.eps|broken"
  "inverted bounding box|inverted.eps|refused"
  "huge bounding box|huge.eps|refused"
  "no bounding box|nobox.eps|refused"
  "DOS binary pointing outside the file|dos_bad.eps|refused"
)
if command -v gnuplot > /dev/null; then
  gnuplot -e "set terminal postscript eps color size 3,2; set output '$work/gnuplot.eps'; \
              plot sin(x) with filledcurves y1=0 lc rgb 'red', cos(x) lw 4" &&
    cases+=("gnuplot|gnuplot.eps|producer")
fi
printf '%%!PS\n0 0 1 setrgbcolor 100 100 200 100 rectfill 0 setgray 10 setlinewidth\n100 300 moveto 300 250 lineto stroke\n/Helvetica findfont 40 scalefont setfont 100 220 moveto (KVEL) show showpage\n' \
  > "$work/drawing.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile="$work/eps2write.eps" "$work/drawing.ps" &&
  cases+=("ghostscript's eps2write|eps2write.eps|producer")

for entry in "${cases[@]}"; do
  IFS='|' read -r name file expected <<< "$entry"
  base="$work/out_${file%.eps}"
  printf 'size 12.7 7.62\namove 2 2\npostscript "%s" 4 2\namove 8 2\nbox 2 2 fill blue\n' "$work/$file" > "$base.vel"
  for f in png pdf svg eps ps; do
    "$velrun" -o "$base.$f" --dpi $dpi "$base.vel" > "$base.$f.log" 2>&1
    status=$?
    case "$expected:$f" in
      picture:*|producer:*|broken:eps|broken:ps) want=0 ;;
      *) want=1 ;;
    esac
    [ "$status" = "$want" ] || fail "$name: .$f exits $status, not $want: $(cat "$base.$f.log")"
    if [ "$expected" = refused ]; then
      grep -q "Invalid EPS file" "$base.$f.log" || fail "$name: .$f says $(cat "$base.$f.log")"
    elif [ "$want" = 1 ]; then
      grep -q "Unable to draw EPS file {$work/$file}" "$base.$f.log" &&
        grep -q "^Reason: ghostscript cannot read it" "$base.$f.log" ||
        fail "$name: .$f says $(cat "$base.$f.log")"
    fi
    [ -f "$base.$f" ] || { fail "$name: no .$f written"; continue; }
    if [ "$f" = eps ] || [ "$f" = ps ]; then
      said=$(gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage "$base.$f" 2>&1)
      [ -z "$said" ] || fail "$name: ghostscript on the .$f says: $(echo "$said" | head -2)"
    fi
    rasterise "$f" "$base.$f" "$base.$f.png" || fail "$name: the .$f does not rasterise"
    [ "$("$probe" at "$base.$f.png" 354 182)" = "0 0 255" ] ||
      fail "$name: the box after the picture in .$f is $("$probe" at "$base.$f.png" 354 182)"
    centre=$("$probe" at "$base.$f.png" 157 182)
    case "$expected" in
      picture) [ "$centre" = "255 0 0" ] || fail "$name: the picture in .$f shows $centre" ;;
      refused) [ "$centre" = "255 255 255" ] || fail "$name: the refused picture in .$f shows $centre" ;;
    esac
  done
  if [ "$expected" = producer ] || [ "$expected" = picture ]; then
    ink=$("$probe" ink "$base.png.png")
    awk -v i="$ink" 'BEGIN { exit !(i > 0.05) }' || fail "$name: the picture does not show ($ink)"
    for f in pdf svg eps ps; do
      share=$("$probe" diff "$base.png.png" "$base.$f.png")
      awk -v s="$share" -v a=$agreement 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= a) }' ||
        fail "$name: .$f differs from the PNG in $share of its pixels"
    done
  fi
done

# One picture placed twice is converted once and shown twice; the PDF keeps it as vectors
# (no image in the file).
printf 'size 12.7 7.62\namove 1 1\npostscript "%s" 4 2\namove 7 4\npostscript "%s" 4 2\n' \
  "$work/plain.eps" "$work/plain.eps" > "$work/twice.vel"
"$velrun" -o "$work/twice.pdf" --dpi $dpi "$work/twice.vel" > /dev/null 2>&1 || fail "twice: .pdf"
rasterise pdf "$work/twice.pdf" "$work/twice.png"
[ "$("$probe" at "$work/twice.png" 118 221)" = "255 0 0" ] || fail "twice: the first picture"
[ "$("$probe" at "$work/twice.png" 354 103)" = "255 0 0" ] || fail "twice: the second picture"
pdfimages -list "$work/twice.pdf" 2>/dev/null | awk 'NR > 2' | grep -q . && fail "twice: the PDF holds an image"

# Under a rotation and a scale the picture turns and grows with the drawing, alike in every
# format.
printf 'size 12.7 7.62\namove 4 1\nbegin rotate 30\nbegin scale 1.5 1.5\npostscript "%s" 4 2\nend scale\nend rotate\n' \
  "$work/eps2write.eps" > "$work/turned.vel"
for f in png pdf svg eps; do
  "$velrun" -o "$work/turned.$f" --dpi $dpi "$work/turned.vel" > /dev/null 2>&1 || fail "turned: .$f"
  rasterise $f "$work/turned.$f" "$work/turned.$f.png"
done
for f in pdf svg eps; do
  share=$("$probe" diff "$work/turned.png.png" "$work/turned.$f.png")
  awk -v s="$share" -v a=$agreement 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= a) }' ||
    fail "turned: .$f differs from the PNG in $share of its pixels"
done

# Without ghostscript the other formats draw the frame, name the file and its reason, exit 1.
mkdir -p "$work/nothing"
PATH="$work/nothing" "$velrun" -o "$work/nogs.pdf" "$work/out_plain.vel" > "$work/nogs.log" 2>&1
[ $? = 1 ] || fail "without ghostscript velrun does not exit 1"
grep -q "Unable to draw EPS file {$work/plain.eps}" "$work/nogs.log" &&
  grep -q "^Reason: ghostscript (gs) is not installed" "$work/nogs.log" ||
  fail "without ghostscript: $(cat "$work/nogs.log")"
[ -f "$work/nogs.pdf" ] || fail "without ghostscript no PDF is written"
# A missing file is named in every format.
printf 'size 5 5\npostscript "gone.eps" 2 2\n' > "$work/gone.vel"
for f in pdf eps; do
  "$velrun" -o "$work/gone.$f" "$work/gone.vel" > "$work/gone.log" 2>&1
  [ $? = 1 ] && grep -q "Unable to open input file {gone.eps}" "$work/gone.log" ||
    fail "missing file in .$f: $(cat "$work/gone.log")"
done

# The examples: a hatched bar chart and a drawing that includes the EPS make_figure.sh makes,
# as PDF and PNG, which agree; the figure shows (it adds ink to the drawing without it).
examples="$(cd "$(dirname "$0")/../examples/graphs" && pwd)"
mkdir -p "$work/ex"
cp "$examples/with_figure.vel" "$examples/hatched_bars.vel" "$examples/sales.dat" "$work/ex/"
sh "$examples/make_figure.sh" "$work/ex/figure.eps" || fail "make_figure.sh"
grep -v '^postscript' "$work/ex/with_figure.vel" > "$work/ex/without_figure.vel"
for name in with_figure hatched_bars without_figure; do
  for f in pdf png; do
    (cd "$work/ex" && "$velrun" -o "$name.$f" --dpi $dpi "$name.vel" > "$name.$f.log" 2>&1) ||
      fail "example $name.$f: $(cat "$work/ex/$name.$f.log")"
  done
  pdftoppm -r $dpi -png -singlefile "$work/ex/$name.pdf" "$work/ex/$name.pdf" || fail "example $name.pdf"
  share=$("$probe" diff "$work/ex/$name.png" "$work/ex/$name.pdf.png")
  awk -v s="$share" -v a=$agreement 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= a) }' ||
    fail "example $name: the PDF differs from the PNG in $share of its pixels"
done
with=$("$probe" ink "$work/ex/with_figure.png")
without=$("$probe" ink "$work/ex/without_figure.png")
awk -v a="$with" -v b="$without" 'BEGIN { exit !(a > b + 0.01) }' ||
  fail "the example's figure does not show (ink $with, without it $without)"

finish "EPS files through every format"
