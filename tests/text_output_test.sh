#!/usr/bin/env bash
# Text stays text in the vector formats. A text-heavy drawing (ligatures, Greek, math signs,
# sub- and superscripts, a table) is written as PDF, SVG and EPS; each label of the table
# below must come back as its characters: from the PDF through pdftotext, from the SVG's text
# layer, from a PDF that ghostscript makes of the EPS. Each glyph is defined once per font and
# size; the files pass their readers' checks (qpdf, pdffonts, xmllint, ghostscript). Then the
# files' own data: title, creator, a date from SOURCE_DATE_EPOCH that makes two runs
# byte-identical, and the PNG's resolution.
set -uo pipefail
velrun="$1"
probe="$2"
. "$(dirname "$0")/file_formats_lib.sh"

# name | the label's lines (';' between lines) | the characters it stands for ('/' between
# pieces that readers may place apart, as the columns of a table)
labels=(
  "ligatures|text Office affluent flow|Office affluent flow"
  "Greek|text \\alpha{} \\beta{} \\gamma{} \\Omega|αβγΩ"
  "math signs|text a \\leq{} b \\times{} c \\rightarrow{} \\infty|a≤b×c→∞"
  "scripts|text x_{n+1} = x_n^2 + c|xn+1=xn2+c"
  "sum and integral|text \\sum a \\geq 0, \\int f(x) dx|∑a≥0,∫f(x)dx"
  "table|begin table;Quantity         Symbol;speed of light   c;end table|Quantity/Symbol/speedoflight"
  "plotter font|set font plsr;text Plotter text 42;set font rm|Plottertext42"
  # The script's text is in code page 1252.
  "Latin-1|text Caf"$'\xe9'" na"$'\xef'"ve, "$'\xc6'"sop|Café/naïve/Æsop"
)

vel="$work/labels.vel"
{
  echo "size 16 14"
  echo "set hei 0.5"
  y=13.5
  for entry in "${labels[@]}"; do
    IFS='|' read -r _ lines _ <<< "$entry"
    echo "amove 1 $y"
    echo "$lines" | tr ';' '\n'
    y=$(awk -v y="$y" 'BEGIN { print y - 1.5 }')
  done
} > "$vel"

export SOURCE_DATE_EPOCH=1700000000
for f in pdf svg eps png; do
  "$velrun" -o "$work/labels.$f" "$vel" > "$work/$f.log" 2>&1 || fail "velrun -o .$f: $(cat "$work/$f.log")"
  "$velrun" -o "$work/again.$f" "$vel" > /dev/null 2>&1
  cmp -s "$work/labels.$f" "$work/again.$f" || fail "two runs give different .$f files"
done

# Whitespace is left out on both sides: readers lay out blanks each their own way. The ohm
# sign is the capital omega (Unicode's canonical equivalent), which a reader may give for a
# glyph named Omega.
squeeze() { tr -d ' \t\n\f' | sed 's/\xe2\x84\xa6/\xce\xa9/g'; }
pdftotext "$work/labels.pdf" - | squeeze > "$work/pdf.txt"
xmllint --xpath "//*[local-name()='text']/text()" "$work/labels.svg" 2> /dev/null | squeeze > "$work/svg.txt"
gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=pdfwrite -sOutputFile="$work/eps.pdf" "$work/labels.eps" \
  > "$work/gs.log" 2>&1 || fail "ghostscript cannot make a PDF of the EPS: $(cat "$work/gs.log")"
pdftotext "$work/eps.pdf" - | squeeze > "$work/eps.txt"
for entry in "${labels[@]}"; do
  IFS='|' read -r name _ characters <<< "$entry"
  IFS='/' read -r -a pieces <<< "$characters"
  for piece in "${pieces[@]}"; do
    want=$(printf '%s' "$piece" | squeeze)
    for f in pdf svg eps; do
      grep -qF -- "$want" "$work/$f.txt" || fail "$name: the .$f gives $(cat "$work/$f.txt"), without $want"
    done
  done
done

# Each glyph once per font and size: as many glyph procedures in the PDF (Type 3 d1) and
# symbols in the SVG as the drawing has different characters (font, code, height); a stroked
# plotter glyph is drawn as its outline and defined as an empty glyph that carries its text.
used=$("$velrun" --calls "$vel" | awk '$1 == "char" { print $2, $3, $4 }' | sort -u | wc -l)
qpdf --qdf --object-streams=disable "$work/labels.pdf" "$work/qdf.pdf"
procedures=$(grep -ac ' d1$' "$work/qdf.pdf")
symbols=$(grep -c '<symbol' "$work/labels.svg")
[ "$procedures" = "$used" ] || fail "the PDF has $procedures glyph procedures for $used characters"
[ "$symbols" = "$used" ] || fail "the SVG has $symbols glyph symbols for $used characters"
shown=$(grep -c '<use ' "$work/labels.svg")
[ "$shown" -gt "$symbols" ] || fail "the SVG shows $shown glyphs for $symbols symbols"
defs=$(grep -c '^KVD1 /CharProcs get /f ' "$work/labels.eps")
[ "$defs" = 1 ] || fail "the EPS defines the glyph f of font 1 $defs times"

# The readers' checks.
qpdf --check "$work/labels.pdf" > "$work/qpdf.log" 2>&1 || fail "qpdf --check: $(cat "$work/qpdf.log")"
fonts=$(pdffonts "$work/labels.pdf" | awk 'NR > 2 && $2 == "Type" && $3 == "3" && $(NF-2) == "yes"' | wc -l)
[ "$fonts" -ge 3 ] || fail "pdffonts lists $fonts Type 3 fonts with a ToUnicode map: $(pdffonts "$work/labels.pdf")"
xmllint --noout "$work/labels.svg" || fail "the SVG is not well-formed XML"
gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=nullpage "$work/labels.eps" > "$work/gs.err" 2>&1
[ -s "$work/gs.err" ] && fail "ghostscript says $(cat "$work/gs.err")"

# The files' own data.
pdfinfo "$work/labels.pdf" > "$work/info.txt"
grep -q '^Title: *labels.vel$' "$work/info.txt" || fail "PDF title: $(grep Title "$work/info.txt")"
grep -q '^Creator: *KVEL' "$work/info.txt" || fail "PDF creator: $(grep Creator "$work/info.txt")"
grep -q '^CreationDate: *Tue Nov 14 22:13:20 2023' "$work/info.txt" ||
  fail "PDF date: $(grep CreationDate "$work/info.txt")"
for comment in "%%Title: labels.vel" "%%Creator: KVEL" "%%CreationDate: 2023-11-14T22:13:20Z"; do
  grep -q "^$comment" "$work/labels.eps" || fail "the EPS lacks $comment"
done
"$velrun" -o "$work/150.png" --dpi 150 "$vel" > /dev/null 2>&1
[ "$("$probe" dpi "$work/labels.png")" = "300 300" ] || fail "PNG resolution: $("$probe" dpi "$work/labels.png")"
[ "$("$probe" dpi "$work/150.png")" = "150 150" ] || fail "PNG at --dpi 150: $("$probe" dpi "$work/150.png")"

finish "text output"
