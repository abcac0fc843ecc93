#!/usr/bin/env bash
# velrun from the command line: record dumps, expression values, messages and exit statuses.
set -uo pipefail
velrun="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED_STATUS EXPECTED_OUTPUT -- COMMAND...
check() {
  local name="$1" status="$2" expected="$3"
  shift 4
  local output actual_status
  output=$("$@" 2>&1)
  actual_status=$?
  if [ "$actual_status" != "$status" ] || [ "$output" != "$expected" ]; then
    echo "FAIL: $name (status $actual_status, wanted $status)"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$output")
    failures=$((failures + 1))
  fi
}

printf 'box 2 3\nbox 2 3 fill red\n' > "$work/boxes.vel"
check "records of two boxes" 0 \
"1: 7 1 3 2 0 1073741824 1 3 2 0 1074266112 0 0 0 0 0 0 0
2: 7 1 3 2 0 1073741824 1 3 2 0 1074266112 0 0 5 0 0 0 0 8 33488896" -- "$velrun" --records "$work/boxes.vel"

check "left-associative power" 0 "number 64" -- "$velrun" --eval '2^3^2'
check "string function" 0 'string "he"' -- "$velrun" --eval 'left$("hello",2)'
check "operand missing" 1 "error
0: Expression ends where an operand is expected 
0: Aborting expression parsing. " -- "$velrun" --eval '1+'

printf 'amove 1 +\nbox 1 1\n' > "$work/bad.vel"
check "messages printed, run declined" 1 "=== amove 1 +
1: Expression ends where an operand is expected 
1: Aborting expression parsing. 
=== box 1 1
2: Abort (Y/N)  [Y] " -- "$velrun" --answer y "$work/bad.vel"

check "missing file" 2 "velrun: cannot open $work/none.vel: No such file or directory" -- \
  "$velrun" "$work/none.vel"
check "bad option" 2 "velrun: unknown option --frobnicate
usage: velrun [--records | --calls | --png PNGFILE | -o FILE [--dpi N]] [--answer y|n] FILE
       velrun --eval TEXT" -- "$velrun" --frobnicate x.vel

# The drawing goes to the screen with no display: messages of the run are printed from its
# status area, and --png writes the screen.
printf 'size 10 10\namove 2 2\nbox 3 2 fill grey20\ngrestore\n' > "$work/draw.vel"
check "messages while drawing" 1 "=== grestore
4: Attempt to GRESTORE at top of stack" -- "$velrun" "$work/draw.vel"
check "png of the drawing" 1 "=== grestore
4: Attempt to GRESTORE at top of stack" -- "$velrun" --png "$work/draw.png" "$work/draw.vel"
if [ "$(head -c 4 "$work/draw.png" 2>/dev/null | tail -c 3)" != "PNG" ]; then
  echo "FAIL: --png wrote no PNG file"
  failures=$((failures + 1))
fi
check "png goes with no other mode" 2 "velrun: --png draws on the screen; it goes with neither --records, --calls nor --eval
usage: velrun [--records | --calls | --png PNGFILE | -o FILE [--dpi N]] [--answer y|n] FILE
       velrun --eval TEXT" -- "$velrun" --records --png "$work/x.png" "$work/draw.vel"
check "a resolution out of range" 2 "velrun: --dpi takes a whole number from 10 to 4800
usage: velrun [--records | --calls | --png PNGFILE | -o FILE [--dpi N]] [--answer y|n] FILE
       velrun --eval TEXT" -- "$velrun" -o "$work/x.png" --dpi 5 "$work/draw.vel"
check "-o goes with no other mode" 2 "velrun: -o goes with neither --records, --calls, --eval nor --png
usage: velrun [--records | --calls | --png PNGFILE | -o FILE [--dpi N]] [--answer y|n] FILE
       velrun --eval TEXT" -- "$velrun" --calls -o "$work/x.pdf" "$work/draw.vel"
check "png that cannot be written" 2 "=== grestore
4: Attempt to GRESTORE at top of stack
velrun: cannot write $work/none/x.png: No such file or directory" -- \
  "$velrun" --png "$work/none/x.png" "$work/draw.vel"

# The demo script runs without a single message.
demo="$(dirname "$0")/../examples/demo.vel"
check "the demo runs clean" 0 "" -- "$velrun" --png "$work/demo.png" "$demo"
[ -s "$work/demo.png" ] || { echo "FAIL: the demo's picture was not written"; failures=$((failures + 1)); }

# The sheets of every marker and of every font's glyphs run without a message. (Their names
# and the font glyphs are typeset; until the typesetter is connected those parts stay empty.)
for sheet in markers fonts; do
  check "the $sheet sheet runs clean" 0 "" -- \
    "$velrun" --png "$work/$sheet.png" "$(dirname "$0")/../examples/$sheet.vel"
  [ -s "$work/$sheet.png" ] || { echo "FAIL: the $sheet sheet was not written"; failures=$((failures + 1)); }
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "velrun: ok"
