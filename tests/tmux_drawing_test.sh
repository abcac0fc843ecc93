#!/usr/bin/env bash
# Draws with the real kvel in a real terminal through tmux, without a display: F10 shows the
# drawing in the terminal itself (half blocks in the PC colours, the two status lines under
# it), RETURN ends it, and the editor comes back whole. VEL_SNAPSHOT keeps the drawing.
set -euo pipefail
kvel="$1"
work=$(mktemp -d)
session="kvel-draw-$$"
socket="kvel-draw-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# The fourth line reports a message while the drawing is on the screen.
printf 'size 10 10\namove 2 2\nbox 3 2 fill grey20\ngrestore\naline 9 9\n' > "$work/draw.vel"
mkdir "$work/snapshots"

screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
# Waits until the screen shows the text (a pattern for grep -F), up to 15 seconds.
wait_for() {
  for _ in $(seq 1 150); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: the screen never showed: $1"; screen; exit 1
}
# Waits until the screen no longer shows the text.
wait_gone() {
  for _ in $(seq 1 150); do
    if ! screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: the screen still shows: $1"; screen; exit 1
}
keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }

# No display and no VEL_HEADLESS: the terminal is the screen.
tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 -c "$work" \
  "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color \
     VEL_SNAPSHOT=$work/snapshots LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel draw; \
   echo \$? > $work/exit-status; sleep 30"

wait_for "KVEL V3.2d  Current file={DRAW.vel}"
wait_for "F10-Drawit"
editor_before=$(screen)

keys F10
wait_for "Press <RETURN> to continue"
wait_for "4: Attempt to GRESTORE at top of stack"
screen | grep -qF "▀" || { echo "FAIL: no picture in half blocks"; screen; exit 1; }
if screen | grep -qF "F10-Drawit"; then echo "FAIL: the editor shows through the drawing"; screen; exit 1; fi

# A key other than RETURN or ESC leaves the drawing on the screen.
keys x
sleep 0.5
screen | grep -qF "Press <RETURN> to continue" || { echo "FAIL: x ended the drawing"; screen; exit 1; }

keys Enter
wait_gone "Press <RETURN> to continue"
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
wait_for "Press <RETURN> to continue"
keys Escape
wait_gone "Press <RETURN> to continue"
wait_for "=== grestore"
keys Space
wait_for "[EOF]"
keys Home
wait_for "F10-Drawit"
[ -s "$work/snapshots/0002.png" ] || { echo "FAIL: no snapshot 0002.png"; ls -la "$work/snapshots"; exit 1; }

# Alt-X leaves at once: the buffer is unchanged, so there is no question.
keys Escape x
for _ in $(seq 1 100); do
  [ -s "$work/exit-status" ] && break
  sleep 0.1
done
[ -s "$work/exit-status" ] || { echo "FAIL: kvel did not leave"; screen; exit 1; }
[ "$(cat "$work/exit-status")" = 0 ] || { echo "FAIL: kvel ended with $(cat "$work/exit-status")"; exit 1; }

# A run stopped by Esc: the drawing still ends with its prompt, and the editor comes back.
tmux -L "$socket" kill-session -t "$session"
printf 'size 10 10\nfor i = 1 to 1 step 0\namove 1 1\naline 2 2\nnext i\n' > "$work/loop.vel"
rm -f "$work/exit-status"
tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 -c "$work" \
  "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color \
     LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel loop; echo \$? > $work/exit-status; sleep 30"
wait_for "KVEL V3.2d  Current file={LOOP.vel}"
keys F10
wait_for "▀"
keys Escape
wait_for "Press <RETURN> to continue"
keys Enter
wait_gone "Press <RETURN> to continue"
wait_for "next i"
wait_for "[EOF]"
if screen | grep -qF "▀"; then echo "FAIL: the picture is still on the screen"; screen; exit 1; fi
keys Escape x
for _ in $(seq 1 100); do
  [ -s "$work/exit-status" ] && break
  sleep 0.1
done
[ "$(cat "$work/exit-status" 2>/dev/null)" = 0 ] || { echo "FAIL: kvel did not leave after the stopped run"; screen; exit 1; }
echo "drawing in tmux: ok"
