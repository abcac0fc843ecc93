#!/usr/bin/env bash
# Inputs that are not plain text files, given to velrun and to kvel wherever a script names a
# file (DATA, a BIGFILE dataset, the BIGFILE command, INCLUDE, POSTSCRIPT) and as the
# typesetter's inittex.ini: a FIFO nobody writes, /dev/zero, /dev/urandom and a 2 GB sparse
# file. Each run ends with a message (a run still going after 60 seconds counts as hung).
#   hostile_inputs_test.sh VELRUN KVEL
set -uo pipefail
velrun="$1" kvel="$2"
work=$(mktemp -d)
name=kvel-hostile
socket="${name}-$$" session="${name}-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
runs=0
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkfifo "$work/fifo"
truncate -s 2G "$work/sparse"
inputs=("$work/fifo" /dev/zero /dev/urandom "$work/sparse")
# What each input is told apart by: the refusal of what is not a regular file, the zero bytes
# of the sparse file.
expected_for() {  # $1 input, $2 the sparse file's message
  case "$1" in
    */sparse) echo "$2" ;;
    *) echo "Not a regular file" ;;
  esac
}

# The uses: a script for each, and the sparse file's message there.
declare -A script sparse_says
script[data]=$'size 5 5\nbegin graph\nsize 5 5\ndata INPUT\nend graph'
sparse_says[data]="holds bytes that are not text"
script[dataset_bigfile]=$'size 5 5\nbegin graph\nsize 5 5\nd1 bigfile INPUT\nd1 line\nend graph'
sparse_says[dataset_bigfile]="holds bytes that are not text"
script[bigfile]=$'size 5 5\nbigfile "INPUT"'
sparse_says[bigfile]="is not a text file"
script[include]=$'size 5 5\ninclude INPUT'
sparse_says[include]="is not a text file"
script[postscript]=$'size 5 5\namove 1 1\npostscript "INPUT" 3 3'
sparse_says[postscript]="is larger than 64 MB, not included"

for use in data dataset_bigfile bigfile include postscript; do
  for input in "${inputs[@]}"; do
    printf '%s\n' "${script[$use]//INPUT/$input}" > "$work/use.vel"
    rm -f "$work/out.eps"
    output=$(timeout 60 "$velrun" -o "$work/out.eps" "$work/use.vel" 2>&1)
    status=$?
    want=$(expected_for "$input" "${sparse_says[$use]}")
    if [ "$status" = 124 ]; then
      fail "velrun, $use of $input: still running after 60 seconds"
    elif ! grep -qF -- "$want" <<< "$output"; then
      fail "velrun, $use of $input (status $status) does not say \"$want\":"; echo "$output" | head -5
    elif [ "$want" = "Not a regular file" ] && ! grep -qiF -- "$input" <<< "$output"; then
      fail "velrun, $use of $input: the message does not name it"; echo "$output" | head -5
    fi
  done
done

# inittex.ini: an installation of its own, whose exe/inittex.ini is each input in turn.
mkdir -p "$work/inst/exe"
cp "$velrun" "$work/inst/velrun"
cp "$kvel" "$work/inst/kvel"
ln -s "$(cd "$(dirname "$velrun")" && pwd)/font" "$work/inst/font"
printf 'size 5 5\nbegin text\nx\nend text\n' > "$work/text.vel"
for input in "${inputs[@]}"; do
  ln -sf "$input" "$work/inst/exe/inittex.ini"
  output=$(timeout 60 "$work/inst/velrun" "$work/text.vel" 2>&1)
  status=$?
  want=$(expected_for "$input" "larger than")
  if [ "$status" = 124 ]; then
    fail "velrun, inittex.ini as $input: still running after 60 seconds"
  elif ! grep -qF -- "$want" <<< "$output" || ! grep -qF "inittex.ini" <<< "$output"; then
    fail "velrun, inittex.ini as $input (status $status) does not say \"$want\" naming it:"
    echo "$output" | head -5
  fi
done

# kvel: one run of a script that uses every input each way the screen reads files (the
# screen shows POSTSCRIPT as an outline and reads nothing); the messages are on the error
# list after the drawing. inittex.ini is each input too.
screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }
shows() {  # waits up to 60 seconds for the text; false if it never comes
  for _ in $(seq 1 600); do
    screen 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
for input in "${inputs[@]}"; do
  ln -sf "$input" "$work/inst/exe/inittex.ini"
  {
    echo "size 5 5"
    echo "text x"
    echo "include $input"
    echo "bigfile \"$input\""
    printf 'begin graph\nsize 5 5\ndata %s\nd2 bigfile %s\nd2 line\nend graph\n' "$input" "$input"
  } > "$work/all.vel"
  # Each run on a server of its own: a server that is still going away takes no new session.
  tmux -L "$socket" kill-server 2>/dev/null
  runs=$((runs + 1))
  socket="${name}-$$-$runs"
  tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 -c "$work" \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color \
     LSAN_OPTIONS=${LSAN_OPTIONS:-} $work/inst/kvel all; sleep 30"
  shows "F10-Drawit" || { fail "kvel with inittex.ini as $input: no editor"; screen; continue; }
  keys F10
  # The include's message comes at the compile: the question, answered to run on.
  shows "Abort (Y/N)" || { fail "kvel, $input: no question after the compile"; screen; continue; }
  keys n
  shows "Click on position for LINE" || { fail "kvel, $input: the drawing never ended"; screen; continue; }
  keys Enter
  want=$(expected_for "$input" "is not a text file")
  shows "$want" || { fail "kvel, $input: the error list does not say \"$want\""; screen; }
  shows "INITTEX file" || { fail "kvel, $input: nothing said of inittex.ini"; screen; }
done

[ "$failures" -eq 0 ] && echo "hostile inputs: ok"
[ "$failures" -eq 0 ]
