#!/usr/bin/env bash
# velrun from the command line: record dumps, expression values, messages and exit statuses.
set -uo pipefail
velrun="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
usage="usage: velrun [--records | --calls | --png PNGFILE | -o FILE [--format F] [--dpi N]] [--answer y|n] FILE
       velrun --eval TEXT
       velrun --typeset TEXT [--width W]
       velrun --help | --version"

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

# A parser message longer than 80 characters still ends its line.
long_verb=$(printf 'V%.0s' $(seq 1 60))
printf '%s 1\n' "$long_verb" > "$work/longverb.vel"
check "a long parser message keeps its line" 1 "=== $long_verb 1
1: Unrecognized command verb {${long_verb:0:52}
=== 
2: Abort (Y/N)  [Y] " -- "$velrun" --answer y "$work/longverb.vel"

check "left-associative power" 0 "number 64" -- "$velrun" --eval '2^3^2'
check "string function" 0 'string "he"' -- "$velrun" --eval 'left$("hello",2)'
# FCIRCLE is marker 3, given as a packed integer (3 in the low word of the slot).
check "markers are set up as for a script" 0 "number 1.4821969375237396e-323" -- \
  "$velrun" --eval 'cvtmarker("fcircle")'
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
$usage" -- "$velrun" --frobnicate x.vel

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
$usage" -- "$velrun" --records --png "$work/x.png" "$work/draw.vel"
check "a resolution out of range" 2 "velrun: --dpi takes a whole number from 10 to 4800
$usage" -- "$velrun" -o "$work/x.png" --dpi 5 "$work/draw.vel"
check "-o goes with no other mode" 2 "velrun: -o goes with neither --records, --calls, --eval nor --png
$usage" -- "$velrun" --calls -o "$work/x.pdf" "$work/draw.vel"
check "png that cannot be written" 2 "=== grestore
4: Attempt to GRESTORE at top of stack
velrun: cannot write $work/none/x.png: No such file or directory" -- \
  "$velrun" --png "$work/none/x.png" "$work/draw.vel"

# velrun in a pipe: help and version on standard output, the script from standard input, the
# file to standard output with the messages on standard error, and the same exit statuses.
help_out=$("$velrun" --help 2>"$work/help.err"); help_status=$?
if [ "$help_status" != 0 ] || [ -s "$work/help.err" ] || [ "${help_out:0:${#usage}}" != "$usage" ]; then
  echo "FAIL: --help prints the usage on standard output with status 0 (status $help_status)"
  failures=$((failures + 1))
fi
for option in --records --calls --png -o --format --dpi --answer --eval --typeset --width; do
  case "$help_out" in *"  $option"*) ;; *) echo "FAIL: --help lists no $option"; failures=$((failures + 1)) ;; esac
done
version_out=$("$velrun" --version); version_status=$?
case "$version_status $version_out" in
  "0 velrun (KVEL) "[0-9]*) ;;
  *) echo "FAIL: --version: status $version_status, $version_out"; failures=$((failures + 1)) ;;
esac
check "-o - needs a format" 2 "velrun: -o - needs --format
$usage" -- "$velrun" -o - "$work/draw.vel"
check "--format goes with -o" 2 "velrun: --format goes with -o
$usage" -- "$velrun" --format pdf "$work/draw.vel"
check "an unknown format" 2 "velrun: --format takes pdf, svg, eps, ps or png
$usage" -- "$velrun" -o - --format bmp "$work/draw.vel"

# A script read from standard input finds its includes and data from the current directory and
# runs as the same script from a file does.
mkdir -p "$work/pipe/tmp"
printf 'box 1 2 fill blue\n' > "$work/pipe/part.vel"
printf 'size 6 6\namove 1 1\ninclude part.vel\ngrestore\n' > "$work/pipe/main.vel"
from_file=$(cd "$work/pipe" && "$velrun" --calls main.vel 2>&1; echo "status $?")
from_stdin=$(cd "$work/pipe" && "$velrun" --calls - < main.vel 2>&1; echo "status $?")
if [ "$from_file" != "$from_stdin" ] || [ "${from_file##*status }" != 1 ]; then
  echo "FAIL: a script from standard input runs as from its file"
  diff <(printf '%s\n' "$from_file") <(printf '%s\n' "$from_stdin")
  failures=$((failures + 1))
fi
case "$from_stdin" in *"fill"*) ;; *) echo "FAIL: the include of a piped script was not run"; failures=$((failures + 1)) ;; esac

# -o - writes the same file as -o FILE, in every format, and nothing else: the messages go to
# standard error, the status is the script's, no temporary file is left. Both take their
# date from SOURCE_DATE_EPOCH and their title from the script's name.
for format in pdf svg eps ps png; do
  (cd "$work/pipe" && SOURCE_DATE_EPOCH=1700000000 TMPDIR="$work/pipe/tmp" "$velrun" -o "main.$format" \
     main.vel > /dev/null 2>&1)
  (cd "$work/pipe" && SOURCE_DATE_EPOCH=1700000000 TMPDIR="$work/pipe/tmp" "$velrun" -o - --format "$format" \
     main.vel > "$work/pipe/stdout.$format" 2> "$work/pipe/stderr.$format")
  piped_status=$?
  if ! cmp -s "$work/pipe/main.$format" "$work/pipe/stdout.$format"; then
    echo "FAIL: -o - --format $format differs from -o main.$format"
    failures=$((failures + 1))
  fi
  if [ "$piped_status" != 1 ] || [ "$(cat "$work/pipe/stderr.$format")" != "=== grestore
4: Attempt to GRESTORE at top of stack" ]; then
    echo "FAIL: -o - --format $format: status $piped_status, messages: $(cat "$work/pipe/stderr.$format")"
    failures=$((failures + 1))
  fi
done
# A reader that goes away early: the copy fails with its reason and status 2, and the temporary
# file goes too.
printf 'size 20 20\nfor i = 1 to 3000\namove i/150 i/150\nbox 1 1 fill red\nnext i\n' \
  > "$work/pipe/big.vel"
TMPDIR="$work/pipe/tmp" "$velrun" -o - --format svg "$work/pipe/big.vel" \
  2> "$work/pipe/closed.err" | head -c 1 > /dev/null
closed_status=${PIPESTATUS[0]}
if [ "$closed_status" != 2 ] ||
   [ "$(cat "$work/pipe/closed.err")" != "velrun: cannot write standard output: Broken pipe" ]; then
  echo "FAIL: a closed pipe: status $closed_status, $(cat "$work/pipe/closed.err")"
  failures=$((failures + 1))
fi
if [ -n "$(ls -A "$work/pipe/tmp")" ]; then
  echo "FAIL: -o - left files behind: $(ls -A "$work/pipe/tmp")"
  failures=$((failures + 1))
fi
if [ -e /dev/full ]; then
  check "standard output that cannot be written" 2 "=== box 1 2 fill blue
1: No SIZE command at top of graph, assuming 10cm by 10cm
velrun: cannot write standard output: No space left on device" -- \
    sh -c '"$1" -o - --format svg "$2" > /dev/full' sh "$velrun" "$work/pipe/part.vel"
fi

# The demo script runs without a single message.
demo="$(dirname "$0")/../examples/demo.vel"
check "the demo runs clean" 0 "" -- "$velrun" --png "$work/demo.png" "$demo"
[ -s "$work/demo.png" ] || { echo "FAIL: the demo's picture was not written"; failures=$((failures + 1)); }

# The typeset p-code of a text: a ligature, a kern, glue set by the line breaking, a script.
check "typeset listing" 0 "height 1
char 1 14 0.833333
setglue 0.333333 1.66667 1.11111
char 1 65 0.638889
char 1 86 0.75
box 0.027 -0.022 2.53556 0.716" -- "$velrun" --typeset 'ffi AV'
check "typeset at a width" 0 "height 1
char 1 97 0.5
setglue 0.444444 1.66667 1.11111
char 1 98 0.555556
move -1.5 -1
nop
char 1 99 0.444444
box 0.032 -1.011 1.46544 0.694" -- "$velrun" --typeset 'a b c' --width 1.5
check "typeset with a message" 1 "height 1
char 1 97 0.5
box 0.032 -0.011 0.483 0.448
0: }
0: Too many end group brackets " -- "$velrun" --typeset 'a}'
# A formula's items: the math italic x, the superscript raised and smaller in the 7 point
# roman, the minus of the math symbols with medium spaces.
check "typeset math" 0 "height 1
char 9 120 0.571528
move 0 0.362892
height 0.7
char 15 50 0.398611
move 0.272223 -0.362892
height 1
char 10 128 0.777781
move 0.222223 0
char 1 49 0.5
box 0.029 -0.011 2.66137 0.827692" -- "$velrun" --typeset '\(x^2-1\)'
# Under --typeset the reason a damaged or missing file gives goes to standard error.
mkdir -p "$work/noexe"
cp "$velrun" "$work/noexe/velrun"
reason=$("$work/noexe/velrun" --typeset a 2>&1 >/dev/null)
case "$reason" in
  Reason:*) ;;
  *) echo "FAIL: the reason of a missing inittex.ini goes to standard error: $reason"
     failures=$((failures + 1)) ;;
esac
check "typeset takes no file" 2 "velrun: --typeset goes with --width only
$usage" -- "$velrun" --typeset a x.vel

# The sheets of every marker, of every font's glyphs and of typeset text run without a
# message.
for sheet in markers fonts text math; do
  check "the $sheet sheet runs clean" 0 "" -- \
    "$velrun" --png "$work/$sheet.png" "$(dirname "$0")/../examples/$sheet.vel"
  [ -s "$work/$sheet.png" ] || { echo "FAIL: the $sheet sheet was not written"; failures=$((failures + 1)); }
done

# A file longer than the script buffer holds runs as far as it was loaded and says where it was
# cut, with status 1.
awk 'BEGIN { print "size 5 5"; for (i = 0; i < 4194400; i++) print "" }' > "$work/long.vel"
cut_report=$("$velrun" "$work/long.vel" 2>&1 >/dev/null)
cut_status=$?
if [ "$cut_status" != 1 ] || [ "$cut_report" != \
  "velrun: $work/long.vel has too many lines; lines from 4194296 on were not loaded" ]; then
  echo "FAIL: a cut load is reported (status $cut_status): $cut_report"
  failures=$((failures + 1))
fi
rm -f "$work/long.vel"

# Memory that runs out ends the run in the fatal abort with status 2 (not the 1 of messages),
# the script (as far as it was loaded) rescued to a new abort file beside an abort.vel that is
# already there. The heap
# is limited by the sanitizer's largest allocation, or without one by the address space: 100 MB,
# well above what velrun takes to start (about 20 MB) and below what four million lines take.
awk 'BEGIN { print "size 5 5"; for (i = 0; i < 4000000; i++) print "amove 1 1" }' > "$work/huge.vel"
echo "another rescue" > "$work/abort.vel"
sanitized() { ldd "$velrun" 2>/dev/null | grep -q libasan || grep -qa AddressSanitizer "$velrun"; }
oom_output=$(cd "$work" && ulimit -v "$(sanitized && echo unlimited || echo 100000)" &&
  ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=8:detect_leaks=0 \
  "$velrun" "$work/huge.vel" 2>&1)
oom_status=$?
# The line being loaded when memory ran out may be rescued as an empty last line.
[ -f "$work/abort1.vel" ] && perl -0pe 's/\n+\z/\n/' "$work/abort1.vel" > "$work/rescued.txt"
if [ "$oom_status" != 2 ] || ! grep -qF "Attempting to save file in abort1.vel" <<< "$oom_output" ||
  [ "$(cat "$work/abort.vel")" != "another rescue" ] || [ ! -s "$work/abort1.vel" ] ||
  ! cmp -s "$work/rescued.txt" <(head -c "$(stat -c %s "$work/rescued.txt")" "$work/huge.vel"); then
  echo "FAIL: memory running out ends with status 2 and a new abort file (status $oom_status)"
  grep -v "alot of memory" <<< "$oom_output" | tail -5
  failures=$((failures + 1))
fi
rm -f "$work/huge.vel" "$work"/abort*.vel "$work/rescued.txt"

# Every graph example runs without a message, in a copy of its directory (bigfile.vel with a
# thousand points of its own data).
examples="$(cd "$(dirname "$0")/../examples/graphs" && pwd)"
cp -r "$examples" "$work/graphs"
sh "$examples/make_bigfile.sh" 1000 "$work/graphs/bigfile.dat"
sh "$examples/make_scatter.sh" 1000 "$work/graphs/scatter.dat"
sh "$examples/make_figure.sh" "$work/graphs/figure.eps"
for script in "$work"/graphs/*.vel; do
  name=$(basename "$script" .vel)
  (cd "$work/graphs" && check "the graph example $name runs clean" 0 "" -- \
    "$velrun" --png "$work/graphs/$name.png" "$script"; exit "$failures") ||
    failures=$((failures + 1))
  [ -s "$work/graphs/$name.png" ] || { echo "FAIL: $name.png was not written"; failures=$((failures + 1)); }
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "velrun: ok"
