#!/usr/bin/env bash
# Draws with the real kvel in a real terminal through tmux, without a display: F10 shows the
# drawing in the terminal itself (half blocks in the PC colours, the two status lines under
# it), RETURN ends it, and the editor comes back whole. VEL_SNAPSHOT keeps the drawing.
set -euo pipefail
kvel="$1"
name=kvel-draw
source "$(dirname "$0")/tmux_lib.sh"

# The fourth line reports a message while the drawing is on the screen.
printf 'size 10 10\namove 2 2\nbox 3 2 fill grey20\ngrestore\naline 9 9\n' > "$work/draw.vel"
mkdir "$work/snapshots"


# No display and no VEL_HEADLESS: the terminal is the screen.
start_session "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color \
  VEL_SNAPSHOT=$work/snapshots LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel draw"

wait_for "KVEL V3.2d  Current file={DRAW.vel}"
wait_for "F10-Drawit"
editor_before=$(screen)

keys F10
# The end of the drawing: the interactive drawing mode's prompt and key help.
wait_for "Click on position for LINE"
screen | grep -qF "▀" || { echo "FAIL: no picture in half blocks"; screen; exit 1; }
if screen | grep -qF "F10-Drawit"; then echo "FAIL: the editor shows through the drawing"; screen; exit 1; fi

# A key that means nothing to the drawing mode leaves the drawing on the screen.
keys x
sleep 0.5
screen | grep -qF "Click on position for LINE" || { echo "FAIL: x ended the drawing"; screen; exit 1; }

keys Enter
wait_gone "Click on position for LINE"
# The run left a message, so the error list comes first; any key brings the editor back.
wait_for "=== grestore"
wait_for "4: Attempt to GRESTORE at top of stack"
keys Space
wait_for "aline 9 9"
wait_for "[EOF]"
sleep 0.3
# The rule and the script as they were (the title's memory figure moves, and the status line
# says "Running..." until the next key).
editor_after=$(screen | sed -n 2,23p)
editor_before=$(printf '%s\n' "$editor_before" | sed -n 2,23p)
if screen | grep -qF "▀"; then echo "FAIL: the picture is still on the screen"; screen; exit 1; fi
if [ "$editor_before" != "$editor_after" ]; then
  echo "FAIL: the editor did not come back as it was"
  diff <(printf '%s\n' "$editor_before") <(printf '%s\n' "$editor_after")
  exit 1
fi

keys Home
wait_for "F10-Drawit"

[ -s "$work/snapshots/0001.png" ] || { echo "FAIL: no snapshot 0001.png"; ls -la "$work/snapshots"; exit 1; }
[ "$(head -c 4 "$work/snapshots/0001.png" | tail -c 3)" = "PNG" ] ||
  { echo "FAIL: the snapshot is not a PNG file"; exit 1; }

# A second drawing reuses the screen; ESC ends it as well.
keys F10
wait_for "Click on position for LINE"
keys Escape
wait_gone "Click on position for LINE"
wait_for "=== grestore"
keys Space
wait_for "[EOF]"
keys Home
wait_for "F10-Drawit"
[ -s "$work/snapshots/0002.png" ] || { echo "FAIL: no snapshot 0002.png"; ls -la "$work/snapshots"; exit 1; }

# Alt-X leaves at once: the buffer is unchanged, so there is no question.
keys Escape x
wait_for_exit

# A run stopped by Esc: the drawing still ends with its prompt, and the editor comes back.
tmux -L "$socket" kill-session -t "$session"
printf 'size 10 10\nfor i = 1 to 1 step 0\namove 1 1\naline 2 2\nnext i\n' > "$work/loop.vel"
rm -f "$work/exit-status"
start_session "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color \
  LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel loop"
wait_for "KVEL V3.2d  Current file={LOOP.vel}"
keys F10
wait_for "▀"
keys Escape
wait_for "Click on position for LINE"
keys Enter
wait_gone "Click on position for LINE"
wait_for "next i"
wait_for "[EOF]"
if screen | grep -qF "▀"; then echo "FAIL: the picture is still on the screen"; screen; exit 1; fi
# Ctrl-C stops the same endless run as the break key does.
keys F10
wait_for "▀"
keys C-c
wait_for "Click on position for LINE"
keys Enter
wait_gone "Click on position for LINE"
wait_for "[EOF]"
if screen | grep -qF "▀"; then echo "FAIL: the picture is still on the screen"; screen; exit 1; fi
keys Escape x
wait_for_exit
echo "drawing in tmux: ok"
