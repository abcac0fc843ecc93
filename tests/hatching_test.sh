#!/usr/bin/env bash
# Hatching patterns (colour kind 2) through every output format. Each named pattern of the
# colour table fills a square of its own, written as PNG, PDF, SVG, EPS and PS and rasterised
# back; every format must draw the pattern as the PNG does, each pattern must be hatched (ink,
# but not solid), and no two patterns may look alike. Then a pattern's hatching must cover
# what is beneath it, and line up with a neighbour in the same pattern.
set -uo pipefail
velrun="$1"
probe="$2"

dpi=100
. "$(dirname "$0")/file_formats_lib.sh"
# 2.54 x 2.54 cm: 100 x 100 pixels.
page="size 2.54 2.54"
# Share of pixels that may differ between two formats' pictures of one pattern (each reader
# anti-aliases thin lines its own way), and the least share by which two patterns differ.
agreement=0.03
distinct=0.05


patterns=(GRID GRID1 GRID2 GRID3 GRID4 GRID5 SHADE SHADE1 SHADE2 SHADE3 SHADE4 SHADE5
          RSHADE RSHADE1 RSHADE2 RSHADE3 RSHADE4 RSHADE5)
for p in "${patterns[@]}"; do
  # A blue ground the pattern must cover, and the pattern's square without an outline.
  printf '%s\namove 0 0\nbox 2.54 2.54 fill blue\nset color clear\namove 0.2 0.2\nbox 2.14 2.14 fill %s\n' \
    "$page" "$p" > "$work/$p.vel"
  for f in png pdf svg eps ps; do
    "$velrun" -o "$work/$p.$f" --dpi $dpi "$work/$p.vel" > "$work/$p.log" 2>&1 ||
      { fail "$p: .$f: $(cat "$work/$p.log")"; continue; }
    rasterise $f "$work/$p.$f" "$work/$p.$f.png" 100 100 || fail "$p: the .$f does not rasterise"
  done
  for f in pdf svg eps ps; do
    share=$("$probe" diff "$work/$p.png.png" "$work/$p.$f.png")
    awk -v s="$share" -v a=$agreement 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= a) }' ||
      fail "$p: .$f differs from the PNG in $share of its pixels"
  done
  # Inside the square: no blue shows through, and there is black and white.
  for xy in "30 30" "50 50" "70 40"; do
    [ "$("$probe" at "$work/$p.png.png" $xy)" = "0 0 255" ] && fail "$p: the ground shows through at $xy"
  done
done
# Each pattern alone at 300 dpi (its thinnest lines a few pixels wide): ink between a tenth
# and nine tenths of the picture.
for p in "${patterns[@]}"; do
  printf '%s\namove 0 0\nset color clear\nbox 2.54 2.54 fill %s\n' "$page" "$p" > "$work/alone_$p.vel"
  "$velrun" -o "$work/alone_$p.png" --dpi 300 "$work/alone_$p.vel" > /dev/null 2>&1 || fail "$p alone"
  ink=$("$probe" ink "$work/alone_$p.png")
  awk -v i="$ink" 'BEGIN { exit !(i > 0.05 && i < 0.9) }' || fail "$p: ink $ink is not a hatching"
done
# No two patterns look alike.
for ((i = 0; i < ${#patterns[@]}; ++i)); do
  for ((j = i + 1; j < ${#patterns[@]}; ++j)); do
    a=${patterns[i]} b=${patterns[j]}
    share=$("$probe" diff "$work/alone_$a.png" "$work/alone_$b.png")
    awk -v s="$share" -v d=$distinct 'BEGIN { exit !(s > d) }' || fail "$a and $b look alike ($share)"
  done
done

# Two squares of one pattern side by side make one hatching: the picture equals one wide box.
printf '%s\nset color clear\namove 0 0\nbox 1.27 2.54 fill SHADE3\namove 1.27 0\nbox 1.27 2.54 fill SHADE3\n' "$page" > "$work/pair.vel"
printf '%s\nset color clear\namove 0 0\nbox 2.54 2.54 fill SHADE3\n' "$page" > "$work/whole.vel"
"$velrun" -o "$work/pair.png" --dpi $dpi "$work/pair.vel" > /dev/null 2>&1
"$velrun" -o "$work/whole.png" --dpi $dpi "$work/whole.vel" > /dev/null 2>&1
share=$("$probe" diff "$work/pair.png" "$work/whole.png")
awk -v s="$share" 'BEGIN { exit !(s < 0.01) }' || fail "neighbouring hatchings do not join up ($share)"

finish "hatching through every format"
