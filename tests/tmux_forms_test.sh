#!/usr/bin/env bash
# Drives the real kvel through tmux: F9 on a script with a graph block left without a change
# (nothing changes), then the x axis maximum changed in the main form, written back on
# leaving it (that word alone) and saved; F1 shows the editor's help from graph.hlp, and on a
# word its reference entry, with the index of topics.
set -euo pipefail
kvel="$1"
name=kvel-forms
source "$(dirname "$0")/tmux_lib.sh"

script=$'size 30 20\namove 2 2\nbegin graph\n  Size 24 18\n\tlet d2 = d1*2\n\td1 line marker Square\n\txaxis min 0 max 10 nticks 5\n\tkey pos tl\nend graph\n'
printf '%s' "$script" > "$work/plot.vel"

start_session "env TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel plot"
wait_for "Current file={PLOT.vel}"
wait_for "key pos tl"

# F9 and straight out again (at the list, then from the main form): nothing changes, and
# leaving asks nothing about unsaved changes.
keys F9
wait_for "Graph 1"
keys Escape
wait_for "[EOF]"
keys F9
wait_for "Graph 1"
keys Enter
wait_for "Data Files"
keys Escape
wait_for "[EOF]"
screen | grep -qF "  Size 24 18" || { echo "FAIL: F9 rewrote an unchanged block"; screen; exit 1; }
keys Escape
wait_for "Exit from kvel ? (Y,N)  [y]"
screen | grep -qF "Changes not saved" && { echo "FAIL: F9 without a change marked the script changed"; exit 1; }
keys n
wait_for "F1-Help"

# F9 lists the graph; Enter opens it in the main form.
keys F9
wait_for "Select the graph in your file which you want to change (1=first graph)"
wait_for "Graph 1"
keys Enter
wait_for "Data Files"
screen | grep -qF "Position 2" || { echo "FAIL: the amove line is not the Position"; screen; exit 1; }

# Size -> Xaxis (four rows down) -> Min -> Max; 10 becomes 25. Only that word changes: the
# other lines keep their case, indentation and order.
keys Down Down Down Down Right Right
keys BSpace BSpace 2 5
wait_for "Max 25"
keys Escape
wait_for "[EOF]"
wait_for "xaxis min 0 max 25"

keys F2
for _ in $(seq 1 300); do
  grep -qF "max 25" "$work/plot.vel" 2>/dev/null && break
  sleep 0.1
done
expected="${script/max 10/max 25}"
actual=$(cat "$work/plot.vel"; echo x)
if [ "${actual%x}" != "$expected" ]; then
  echo "FAIL: the saved script is not the script with the one change:"; cat -A "$work/plot.vel"; exit 1
fi

# F1 on a word that names nothing (the end of the first line, after `20`): the editor's help.
keys C-q r End
keys F1
wait_for "Help on the KVEL editor"
wait_for "compile and draw the script"
wait_for "Press any key for next screen of help"
keys Enter
wait_for "Press any key to continue"
keys Enter
wait_for "[EOF]"

# F1 on a word: `size` at the start of the first line is the command; F1 there opens the
# index, which asks for a word: `sin` shows the function; Esc goes back to the script.
keys Home
keys F1
wait_for "Graph help on topic {command},  sub topic {size}"
wait_for "Opens the page"
keys F1
wait_for "Graph help on topic {index},  sub topic {}"
# Page through the index (Enter at each "Press any key"), waiting for each page to change.
for _ in $(seq 1 20); do
  page=$(screen)
  grep -qF "Help on which word" <<< "$page" && break
  if grep -qF "Press any key" <<< "$page"; then
    keys Enter
    for _ in $(seq 1 100); do [ "$(screen)" != "$page" ] && break; sleep 0.1; done
  else
    sleep 0.1
  fi
done
wait_for "Help on which word"
keys s i n Enter
wait_for "Graph help on topic {function},  sub topic {sin}"
keys Escape
wait_for "[EOF]"

keys Escape x
wait_for_exit
echo "forms in tmux: ok"
