#!/usr/bin/env bash
# Sets the formulas of bench/latex_math_formulas.txt with KVEL (velrun --typeset, text height
# 1 = one em) and with LaTeX (latex at 10pt, positions read from the DVI file with dvitype),
# and prints, formula by formula, the largest difference of a glyph's or rule's position in
# em, each measured from the formula's first glyph. Installs texlive-latex-base when latex is
# missing (needs root and the Debian archive).
#   bench/latex_math.sh [VELRUN]
set -euo pipefail
velrun=${1:-build/velrun}
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$velrun" ] || { echo "latex_math.sh: no velrun at $velrun (make build)" >&2; exit 2; }
if ! command -v latex >/dev/null || ! command -v dvitype >/dev/null; then
  apt-get install -y texlive-latex-base >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo '\documentclass{article}\pagestyle{empty}\begin{document}'
  while IFS= read -r f; do printf '\\noindent$%s$\\newpage\n' "$f"; done < "$here/latex_math_formulas.txt"
  echo '\end{document}'
} > "$work/f.tex"
(cd "$work" && latex -interaction=nonstopmode f.tex > /dev/null) ||
  { echo "latex_math.sh: latex failed" >&2; exit 2; }
dvitype "$work/f.dvi" > "$work/f.dvitype"
i=0
while IFS= read -r f; do
  i=$((i + 1))
  "$velrun" --typeset "\\($f\\)" > "$work/k$i.txt"
done < "$here/latex_math_formulas.txt"
python3 "$here/latex_math_compare.py" "$here/latex_math_formulas.txt" "$work/f.dvitype" "$work"
