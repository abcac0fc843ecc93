# Sourced by the tests that write drawings in every file format and read them back: a scratch
# directory removed at exit, the failure count, and one way to turn each format into a PNG.
# The sourcing script sets `dpi` (the resolution the pictures are compared at) first.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# rasterise FORMAT FILE OUT.png [WIDTH HEIGHT]: the file drawn at $dpi (PNG copied as it is;
# PDF through poppler, SVG through librsvg, EPS and PS through ghostscript on a page of
# WIDTH x HEIGHT pixels, 500 x 300 when not given).
rasterise() {
  local w=${4:-500} h=${5:-300}
  case "$1" in
    png) cp "$2" "$3" ;;
    pdf) pdftoppm -r "$dpi" -png -singlefile "$2" "${3%.png}" ;;
    svg) rsvg-convert --background-color=white -w "$w" -h "$h" "$2" -o "$3" ;;
    eps|ps) gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r"$dpi" -g"${w}x${h}" -dFIXEDMEDIA \
             -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -sOutputFile="$3" "$2" ;;
  esac
}

# finish WHAT: the summary line and the exit status.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "$1: all checks passed"
}
