#!/usr/bin/env bash
# Places lines on a drawing in the real kvel in a real terminal through tmux without a
# display: F10, `l`, the arrows and `c` draw a chain of two lines, RETURN ends the drawing,
# and the editor shows the lines appended to the script; in the next drawing two clicks
# reported by the terminal (xterm-style mouse reports) draw another line; F2 saves them.
set -euo pipefail
kvel="$1"
name=kvel-interactive
source "$(dirname "$0")/tmux_lib.sh"

printf 'size 10 10\n' > "$work/place.vel"
start_session "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color \
  LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel place"
wait_for "KVEL V3.2d  Current file={PLACE.vel}"
wait_for "F10-Drawit"

keys F10
wait_for "Click on position for LINE"
wait_for "t=text l=line b=box o=bOxed_text c=Click u=penUp f=finer g=greater ESC=Exit"
# From the middle of the page (5, 5) on the 1 cm grid: to (2, 3), click, to (4, 3), click, to
# (4, 5), click, pen up.
for key in l Left Left Left Down Down c Right Right c Up Up c u; do
  keys "$key"
  sleep 0.05
done
keys Enter
wait_gone "Click on position for LINE"
wait_for "amove 2 3"
wait_for "rline 2 0"
wait_for "rline 0 2"
if screen | grep -qF "▀"; then echo "FAIL: the picture is still on the screen"; screen; exit 1; fi

# The picture fills 74 x 28 cells of the 100 x 30 terminal. A left press (ESC [ M, then 32
# for the button, 33 + the 0-based column and row) in cell (12, 18) lies on (2, 3) of the
# 1 cm grid, one in cell (25, 18) on (4, 3); each press is followed by its release.
keys F10
wait_for "Click on position for LINE"
press() { keys -H 1b 5b 4d 20 "$1" "$2" 1b 5b 4d 23 "$1" "$2"; sleep 0.2; }
press 2d 33
press 3a 33
keys u Enter
wait_gone "Click on position for LINE"
wait_for "rline 2 0"
[ "$(screen | grep -c -x ' rline 2 0')" = 2 ] || { echo "FAIL: the clicks placed no line"; screen; exit 1; }

keys F2
for _ in $(seq 1 100); do
  [ "$(tail -n 1 "$work/place.vel" 2>/dev/null)" = "rline 2 0" ] && break
  sleep 0.1
done
expected=$(printf 'amove 2 3\nrline 2 0\nrline 0 2\namove 2 3\nrline 2 0')
if [ "$(head -n 1 "$work/place.vel")" != "size 10 10" ] ||
   [ "$(tail -n 5 "$work/place.vel")" != "$expected" ]; then
  echo "FAIL: the saved script is not the drawing's"; cat "$work/place.vel"; exit 1
fi
keys Escape x
wait_for_exit
echo "interactive drawing in tmux: ok"
