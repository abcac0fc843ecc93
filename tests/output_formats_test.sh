#!/usr/bin/env bash
# The file devices from the command line: each drawing of the table below is written as PNG,
# PDF, SVG, EPS and PS, the vector files are rasterised back (ghostscript for EPS and PS,
# poppler's pdftoppm for PDF, librsvg's rsvg-convert for SVG) at the PNG's resolution, and
# every picture must agree with the PNG except at anti-aliased edges. Then the readers'
# own checks (pdfinfo, xmllint, ghostscript's bounding box), pixels of known colour, and the
# failures: unknown extensions, unwritable files, odd page sizes.
set -uo pipefail
velrun="$1"
probe="$2"

# The page is 5 x 3 inches, 500 x 300 pixels at 100 dpi in every format.
dpi=100
. "$(dirname "$0")/file_formats_lib.sh"
page="size 12.7 7.62"
# Share of pixels that may differ between two formats' pictures of one drawing.
agreement=0.004


# name|script lines separated by ';'
cases=(
  "line widths|set lwidth 0; amove 1 1; aline 11 1; set lwidth 0.05; amove 1 2; aline 11 2; set lwidth 0.2; amove 1 3.5; aline 11 3.5; set lwidth 0.5; amove 1 5.5; aline 11 5.5"
  "line styles|set lwidth 0.1; set lstyle 3; amove 1 1; aline 11 1; set lstyle 12; amove 1 2.5; aline 11 2.5; set lstyle 4142; set dashlen 0.1; amove 1 4; aline 11 4; set lstyle 0; amove 1 5.5; aline 11 5.5"
  "caps and joins|set lwidth 0.4; set cap round; amove 1 1; aline 4 1; set cap square; amove 1 2.5; aline 4 2.5; set cap butt; set join round; amove 6 1; aline 8 5; aline 10 1; set join bevel; amove 6 3; aline 8 7; aline 10 3; set join mitre; amove 1 4; aline 2.5 6.5; aline 4 4"
  "arcs and circles|set lwidth 0.1; amove 3 3.5; arc 2 0 135; narc 1.5 0 135; amove 8 3.5; circle 2; circle 1 fill red"
  "curves|set lwidth 0.08; amove 1 1; bezier 3 7 8 -2 11 6; amove 1 6; rbezier 2 1 4 -3 6 0; amove 1 3; curve 1 0 2 2 2 -2 2 2 1 0"
  "fills|set color blue; amove 1 1; box 3 2 fill green; amove 5 1; begin path fill red; aline 8 1; aline 6.5 4; closepath; end path; amove 9.5 3; circle 1.5 fill grey50"
  "clipping|begin clip; amove 2 1; begin path clip; aline 10 1; aline 6 6.5; closepath; end path; amove 0 0; box 12.7 7.62 fill blue; end clip; amove 1 6; box 2 1 fill red"
  "colours|amove 0.5 1; box 1.5 2 fill red; amove 2.2 1; box 1.5 2 fill green; amove 3.9 1; box 1.5 2 fill blue; amove 5.6 1; box 1.5 2 fill magenta; amove 7.3 1; box 1.5 2 fill yellow; amove 9 1; box 1.5 2 fill grey20; amove 0.5 4; box 3 2 fill (0.3)"
  "text in three fonts|set hei 0.8; amove 0.5 5.5; set font rm; text Roman Bag 10; amove 0.5 3.5; set font pstr; text Times ABg&8; amove 0.5 1.5; set font tt; set color red; text Mono {x}; amove 9 1; set font rm; begin rotate 30; text Turned; end rotate"
  "markers|set hei 0.8; amove 1 2; marker circle; amove 3 2; marker fcircle; amove 5 2; marker triangle; amove 7 2; marker ftriangle; amove 9 2; marker star; amove 11 2; marker square; amove 2 5; marker diamond 1.5; amove 6 5; marker fsquare 2"
  "a line nearly as wide as the page|set lwidth 14; set color red; amove 0 1; aline 12.7 1"
  "transforms and saved states|set lwidth 0.1; gsave; set color red; set lwidth 0.3; gsave; set color blue; set lwidth 0.05; amove 1 1; aline 11 1; grestore; amove 1 2; aline 11 2; grestore; amove 1 3; aline 11 3; amove 6 5; begin rotate 30; box 3 1.5 fill green; end rotate; amove 2 5; begin scale 2 1; circle 0.5; end scale"
)

for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  body="${entry#*|}"
  base="$work/$(echo "$name" | tr ' ' '_')"
  { echo "$page"; echo "$body" | tr ';' '\n' | sed 's/^ //'; } > "$base.vel"
  for f in png pdf svg eps ps; do
    if ! "$velrun" -o "$base.$f" --dpi $dpi "$base.vel" > "$base.$f.log" 2>&1; then
      fail "$name: velrun -o .$f: $(cat "$base.$f.log")"
      continue
    fi
    rasterise "$f" "$base.$f" "$base.$f.png" || fail "$name: the .$f file does not rasterise"
  done
  ink=$("$probe" ink "$base.png.png")
  awk -v i="$ink" 'BEGIN { exit !(i > 0.003) }' || fail "$name: the PNG shows nothing ($ink)"
  for f in pdf svg eps ps; do
    [ -f "$base.$f.png" ] || continue
    share=$("$probe" diff "$base.png.png" "$base.$f.png")
    awk -v s="$share" -v a=$agreement 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= a) }' ||
      fail "$name: .$f differs from the PNG in $share of its pixels"
    [ -n "${VERBOSE:-}" ] && echo "$name .$f $share"
  done
done

# The comparison itself tells pictures apart.
share=$("$probe" diff "$work/fills.png.png" "$work/colours.png.png")
awk -v s="$share" 'BEGIN { exit !(s > 0.05) }' || fail "different drawings compare as equal ($share)"

# Colours are the script's true colours.
printf '%s\namove 0 0\nbox 4 7.62 fill magenta\namove 4 0\nbox 4 7.62 fill yellow\namove 8 0\nbox 4.7 7.62 fill blue\n' "$page" \
  > "$work/true.vel"
for f in png pdf svg eps; do
  "$velrun" -o "$work/true.$f" --dpi $dpi "$work/true.vel" > /dev/null 2>&1 || fail "true colours: .$f"
  rasterise $f "$work/true.$f" "$work/true.$f.png"
  [ "$("$probe" at "$work/true.$f.png" 80 150)" = "255 0 255" ] || fail "MAGENTA in .$f is $("$probe" at "$work/true.$f.png" 80 150)"
  [ "$("$probe" at "$work/true.$f.png" 240 150)" = "255 255 0" ] || fail "YELLOW in .$f is $("$probe" at "$work/true.$f.png" 240 150)"
  [ "$("$probe" at "$work/true.$f.png" 400 150)" = "0 0 255" ] || fail "BLUE in .$f is $("$probe" at "$work/true.$f.png" 400 150)"
done

# An included EPS file (here a red rectangle with a line far longer than the pieces it is
# copied in) is placed in every format, scaled to 4 cm wide at (2, 2); eps_files_test.sh
# takes a table of files through the formats.
{
  echo '%!PS-Adobe-3.0 EPSF-3.0'
  echo '%%BoundingBox: 10 10 110 60'
  printf '1 0 0 setrgbcolor'; for i in $(seq 1 80); do printf ' 0 pop'; done; echo
  echo '10 10 100 50 rectfill showpage'
} > "$work/picture.eps"
printf '%s\namove 2 2\npostscript "%s" 4 2\namove 8 2\nbox 2 2 fill blue\n' "$page" "$work/picture.eps" > "$work/include.vel"
for f in eps ps png; do
  "$velrun" -o "$work/include.$f" --dpi $dpi "$work/include.vel" > "$work/include.$f.log" 2>&1 ||
    fail "included EPS: .$f: $(cat "$work/include.$f.log")"
  rasterise $f "$work/include.$f" "$work/include.$f.png"
done
for f in eps ps png; do
  [ "$("$probe" at "$work/include.$f.png" 157 182)" = "255 0 0" ] || fail "the included picture in .$f: $("$probe" at "$work/include.$f.png" 157 182)"
  [ "$("$probe" at "$work/include.$f.png" 354 182)" = "0 0 255" ] || fail "drawing after the picture in .$f"
done
share=$("$probe" diff "$work/include.eps.png" "$work/include.ps.png")
awk -v s="$share" -v a=$agreement 'BEGIN { exit !(s <= a) }' || fail "included EPS: .eps and .ps differ ($share)"
grep -q "^%%BoundingBox: 56 56 284 114" "$work/include.eps" || fail "included EPS box: $(grep -m1 BoundingBox "$work/include.eps")"

# A line wider than the page's diagonal is drawn as wide as the diagonal, with a message, in
# every format alike.
wide="$work/wide"
printf '%s\nset lwidth 5e4\namove 1 1\naline 11 6\n' "$page" > "$wide.vel"
for f in png pdf svg eps; do
  "$velrun" -o "$wide.$f" --dpi $dpi "$wide.vel" > "$wide.$f.log" 2>&1
  grep -q "wider than the page's diagonal" "$wide.$f.log" || fail "wide line: no message for .$f: $(cat "$wide.$f.log")"
  rasterise "$f" "$wide.$f" "$wide.$f.png" || fail "wide line: the .$f file does not rasterise"
done
ink=$("$probe" ink "$wide.png.png")
awk -v i="$ink" 'BEGIN { exit !(i > 0.8) }' || fail "wide line: the PNG is not covered ($ink)"
for f in pdf svg eps; do
  share=$("$probe" diff "$wide.png.png" "$wide.$f.png")
  awk -v s="$share" -v a=$agreement 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= a) }' ||
    fail "wide line: .$f differs from the PNG in $share of its pixels"
done

# The readers' own checks: pdfinfo without a word on standard error, SVG that parses as XML
# measured in points, EPS whose bounding box holds what ghostscript finds inked.
pdfinfo "$work/fills.pdf" > "$work/pdfinfo.txt" 2> "$work/pdfinfo.err" || fail "pdfinfo rejects the PDF"
[ -s "$work/pdfinfo.err" ] && fail "pdfinfo warns: $(cat "$work/pdfinfo.err")"
grep -q "Page size: *360 x 216 pts" "$work/pdfinfo.txt" || fail "PDF page size: $(grep 'Page size' "$work/pdfinfo.txt")"
xmllint --noout "$work/fills.svg" || fail "the SVG is not well-formed XML"
grep -q 'width="360pt" height="216pt" viewBox="0 0 360 216"' "$work/fills.svg" ||
  fail "SVG size: $(grep -o '<svg[^>]*>' "$work/fills.svg")"
for name in fills text_in_three_fonts arcs_and_circles; do
  eps="$work/$name.eps"
  read -r _ bx1 by1 bx2 by2 < <(grep -m1 '^%%BoundingBox:' "$eps")
  read -r _ gx1 gy1 gx2 gy2 < <(gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox "$eps" 2>&1 | grep -m1 '^%%BoundingBox:')
  awk -v b1="$bx1" -v b2="$by1" -v b3="$bx2" -v b4="$by2" -v g1="$gx1" -v g2="$gy1" -v g3="$gx2" -v g4="$gy2" \
    'BEGIN { exit !(b1 <= g1 && b2 <= g2 && b3 >= g3 && b4 >= g4 && g1 - b1 < 12 && g2 - b2 < 12 && b3 - g3 < 12 && b4 - g4 < 12) }' ||
    fail "$name.eps: bounding box $bx1 $by1 $bx2 $by2, ghostscript inks $gx1 $gy1 $gx2 $gy2"
  gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=nullpage "$eps" > "$work/gs.err" 2>&1
  [ -s "$work/gs.err" ] && fail "$name.eps: ghostscript says $(cat "$work/gs.err")"
done
# Glyphs are written once per font and character, into the font's Type 3 font, then shown by code.
defs=$(grep -c '^KVD1 /CharProcs get /a ' "$work/text_in_three_fonts.eps")
[ "$defs" = 1 ] || fail "the glyph a of font 1 is defined $defs times"

# SVG coordinates keep 0.001 mm: the line's ends come back within 0.0001 cm of the script's.
printf '%s\nset lwidth 0.01\namove 1.00013 2.00029\naline 9.87654 3.33337\n' "$page" > "$work/fine.vel"
"$velrun" -o "$work/fine.svg" "$work/fine.vel" > /dev/null 2>&1
read -r fx1 fy1 fx2 fy2 < <(grep -o 'd="M [-0-9. ]* L [-0-9. ]*"' "$work/fine.svg" | tr -d 'd="ML')
awk -v a="$fx1" -v b="$fy1" -v c="$fx2" -v d="$fy2" 'function off(u, v) { return (u > v ? u - v : v - u) > 0.0001 }
  BEGIN { exit off(a, 1.00013) || off(b, 2.00029) || off(c, 9.87654) || off(d, 3.33337) }' ||
  fail "SVG coordinates: $fx1 $fy1 $fx2 $fy2 for 1.00013 2.00029 9.87654 3.33337"

# A drawing that draws nothing is a valid empty page of its size.
printf 'size 6 4\n' > "$work/empty.vel"
for f in png pdf svg eps ps; do
  "$velrun" -o "$work/empty.$f" "$work/empty.vel" > /dev/null 2>&1 || fail "empty page: .$f"
done
pdfinfo "$work/empty.pdf" 2>&1 | grep -q "Page size: *170.079 x 113.386 pts" || fail "empty PDF page size"
[ "$("$probe" size "$work/empty.png")" = "709 473" ] || fail "empty PNG is $("$probe" size "$work/empty.png") at 300 dpi"
grep -q '^%%BoundingBox: 0 0 171 114' "$work/empty.eps" || fail "empty EPS box: $(grep -m1 BoundingBox "$work/empty.eps")"

# Page sizes that cannot be written give a message and a sane page; a huge PNG is drawn at a
# lower resolution and says so.
printf 'size -3 5\namove 1 1\naline 2 2\n' > "$work/odd.vel"
"$velrun" -o "$work/odd.pdf" "$work/odd.vel" > "$work/odd.out" 2>&1
[ $? = 1 ] || fail "an odd page size is not reported"
grep -q "Page size" "$work/odd.out" || fail "odd page size message: $(cat "$work/odd.out")"
pdfinfo "$work/odd.pdf" 2>&1 | grep -q "Page size: *283.465 x 141.732 pts" || fail "odd page is not 10 x 5 cm"
printf 'size 0.001 0.001\namove 0 0\naline 1 1\n' > "$work/tiny.vel"
"$velrun" -o "$work/tiny.pdf" "$work/tiny.vel" > "$work/tiny.out" 2>&1
grep -q "Page size" "$work/tiny.out" || fail "tiny page message: $(cat "$work/tiny.out")"
pdfinfo "$work/tiny.pdf" 2>&1 | grep -q "Page size: *3 x 3 pts" || fail "tiny page: $(pdfinfo "$work/tiny.pdf" 2>&1 | grep 'Page size')"
printf 'size 400 400\namove 1 1\naline 2 2\n' > "$work/huge.vel"
"$velrun" -o "$work/huge.png" "$work/huge.vel" > "$work/huge.out" 2>&1
grep -q "too large" "$work/huge.out" || fail "huge PNG message: $(cat "$work/huge.out")"
read -r hw hh < <("$probe" size "$work/huge.png")
[ $((hw * hh)) -le 100000000 ] || fail "huge PNG has $hw x $hh pixels"

# Failures: status 2, the reason on standard error, no file under the final name.
out=$("$velrun" -o "$work/x.gif" "$work/fills.vel" 2>&1 >/dev/null); status=$?
[ $status = 2 ] && [[ "$out" == *"unknown output file extension"* ]] || fail "unknown extension: $status $out"
out=$("$velrun" -o "$work/no/such/dir/x.pdf" "$work/fills.vel" 2>&1 >/dev/null); status=$?
[ $status = 2 ] && [[ "$out" == *"cannot write"* ]] || fail "unwritable file: $status $out"
mkdir "$work/ro" && chmod 555 "$work/ro"
if [ ! -w "$work/ro" ]; then
  "$velrun" -o "$work/ro/x.eps" "$work/fills.vel" > /dev/null 2>&1
  [ $? = 2 ] || fail "read-only directory: not status 2"
fi

# -o onto existing files from the command line (file_devices_test has the whole table): a
# file without write permission is refused with status 2 and the reason, even for root, and
# keeps its bytes; a symbolic link stays a link and its target gets the picture; a hard link
# is written in place.
echo "old" > "$work/ro.pdf" && chmod 444 "$work/ro.pdf"
out=$("$velrun" -o "$work/ro.pdf" "$work/fills.vel" 2>&1 >/dev/null); status=$?
[ $status = 2 ] && [[ "$out" == *"cannot write $work/ro.pdf: read-only file"* ]] || fail "read-only file: $status $out"
[ "$(cat "$work/ro.pdf")" = old ] || fail "the read-only file was changed"
echo "old" > "$work/target.pdf" && chmod 640 "$work/target.pdf" && ln -s target.pdf "$work/link.pdf"
"$velrun" -o "$work/link.pdf" "$work/fills.vel" > /dev/null 2>&1 || fail "symbolic link: velrun fails"
[ -L "$work/link.pdf" ] && pdfinfo "$work/target.pdf" > /dev/null 2>&1 || fail "symbolic link: not written through"
[ "$(stat -c %a "$work/target.pdf")" = 640 ] || fail "symbolic link: the target's mode is $(stat -c %a "$work/target.pdf")"
echo "old" > "$work/hard.svg" && ln "$work/hard.svg" "$work/hard2.svg"
"$velrun" -o "$work/hard.svg" "$work/fills.vel" > /dev/null 2>&1 || fail "hard link: velrun fails"
[ "$(stat -c %h "$work/hard2.svg")" = 2 ] && cmp -s "$work/hard.svg" "$work/hard2.svg" &&
  xmllint --noout "$work/hard2.svg" || fail "hard link: not written in place"

# Ctrl-C during a render: "Abort key", status 1, and no file, not even the temporary one. The
# drawing never ends by itself; the signal is sent once its temporary file exists.
printf 'size 10 10
for i = 1 to 1000000000
amove 1 1
aline 5 5
next i
' > "$work/endless.vel"
for f in pdf eps png; do
  "$velrun" -o "$work/stopped.$f" "$work/endless.vel" > "$work/stopped.out" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    ls "$work"/stopped.$f.kvel-* > /dev/null 2>&1 && break
    sleep 0.1
  done
  kill -INT $pid
  wait $pid
  status=$?
  [ $status = 1 ] || fail "Ctrl-C (.$f): status $status"
  grep -q "Abort key" "$work/stopped.out" || fail "Ctrl-C (.$f): $(head -c 300 "$work/stopped.out")"
  ls "$work"/stopped.$f* > /dev/null 2>&1 && fail "Ctrl-C (.$f) leaves $(ls "$work"/stopped.$f*)"
done
ls "$work"/*.kvel-* 2>/dev/null && fail "temporary files left behind"

finish "output formats"
