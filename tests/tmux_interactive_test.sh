#!/usr/bin/env bash
# Places a line on a drawing with the keys, in the real kvel in a real terminal through tmux
# without a display: F10, `l`, the arrows and `c` draw a chain of two lines, RETURN ends the
# drawing, the editor shows the lines appended to the script, and F2 saves them.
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

keys F2
for _ in $(seq 1 100); do
  grep -qx "rline 0 2" "$work/place.vel" 2>/dev/null && break
  sleep 0.1
done
expected=$(printf 'amove 2 3\nrline 2 0\nrline 0 2')
if [ "$(head -n 1 "$work/place.vel")" != "size 10 10" ] ||
   [ "$(tail -n 3 "$work/place.vel")" != "$expected" ]; then
  echo "FAIL: the saved script is not the drawing's"; cat "$work/place.vel"; exit 1
fi
keys Escape x
wait_for_exit
echo "interactive drawing in tmux: ok"
