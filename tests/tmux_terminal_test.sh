#!/usr/bin/env bash
# The real kvel in tmux, for what only a real terminal shows: keypad keys in application
# mode, keys typed while the terminal is too small, typed UTF-8 characters, a closed terminal and
# a terminal that cannot show UTF-8.
set -euo pipefail
kvel="$1"
name=kvel-term
source "$(dirname "$0")/tmux_lib.sh"

saved_is() {  # waits for F2's backup, then compares the saved script with $1
  for _ in $(seq 1 300); do
    [ -f "$work/T.vel.bak" ] && break
    sleep 0.1
  done
  local actual
  actual=$(cat "$work/T.vel"; echo x)
  if [ "${actual%x}" != "$1" ]; then
    echo "FAIL: $2: the saved script is:"; cat -A "$work/T.vel"; exit 1
  fi
  rm -f "$work/T.vel.bak"
}

printf 'line one\nline two\nline three\n' > "$work/T.vel"
start_session "env LANG=C.UTF-8 LC_ALL= TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel t"
wait_for "line three"

# Keypad minus (ESC O m) deletes the cursor line, as ^Y does; it types no 'm'.
keys -H 1b 4f 6d
wait_gone "line one"
keys F2
saved_is $'line two\nline three\n' "keypad minus"

# While the terminal is too small, keys are dropped: nothing changes unseen.
tmux -L "$socket" resize-window -t "$session" -x 60 -y 20
wait_for "please enlarge"
keys C-y "junk"
sleep 0.5
tmux -L "$socket" resize-window -t "$session" -x 100 -y 30
wait_for "line two"
keys F2
saved_is $'line two\nline three\n' "keys while too small"

# Characters typed on a UTF-8 keyboard are text, even those whose code page 437 byte is a
# command code (± is 241, Alt-X's code), and are saved as UTF-8; so is a character beyond code
# page 437 (€), shown as itself.
keys "±π≡°€"
wait_for "±π≡°€line two"
keys F2
saved_is $'\xc2\xb1\xcf\x80\xe2\x89\xa1\xc2\xb0\xe2\x82\xacline two\nline three\n' "typed characters"
keys Escape x
wait_for_exit

# Closing the terminal (the session killed: a hang-up) rescues the unsaved script.
tmux -L "$socket" kill-server 2>/dev/null || true
rm -f "$work/exit-status"
start_session "env LANG=C.UTF-8 LC_ALL= TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel t"
wait_for "line three"
keys "unsaved "
wait_for "unsaved ±"
tmux -L "$socket" kill-session -t "$session"
for _ in $(seq 1 100); do
  [ -s "$work/abort.vel" ] && break
  sleep 0.1
done
grep -qF "unsaved " "$work/abort.vel" 2>/dev/null ||
  { echo "FAIL: no abort.vel after the terminal was closed"; ls -la "$work"; exit 1; }

# Under LANG=C the double line is '=' and a drawing is made of whole cells, not half blocks.
tmux -L "$socket" kill-server 2>/dev/null || true
rm -f "$work/exit-status"
printf 'size 10 10\namove 2 2\nbox 3 2 fill red\n' > "$work/T.vel"
start_session "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS LANG=C LC_ALL=C \
  TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel t"
wait_for "KVEL V3.2d"
wait_for "=========="
if screen | grep -qF "═"; then echo "FAIL: UTF-8 double line under LANG=C"; screen; exit 1; fi
keys F10
# The end of the drawing: the interactive drawing mode's prompt.
wait_for "Click on position for LINE"
if screen | grep -qF "▀"; then echo "FAIL: half blocks under LANG=C"; screen; exit 1; fi
tmux -L "$socket" capture-pane -e -p -t "$session" | grep -qF $'\e[' ||
  { echo "FAIL: the drawing shows no colour cells"; exit 1; }
keys Enter
wait_gone "Click on position for LINE"
wait_for "[EOF]"
keys Home
wait_for "F10-Drawit"
keys Escape x
wait_for_exit
# An 8-colour terminal (colors#8 pairs#64, as TERM=screen) shows the drawing in colour: the
# red box is there, in red, on the white page.
tmux -L "$socket" kill-server 2>/dev/null || true
rm -f "$work/exit-status"
start_session "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS LANG=C.UTF-8 LC_ALL= \
  TERM=screen LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel t"
wait_for "KVEL V3.2d"
keys F10
wait_for "Click on position for LINE"
tmux -L "$socket" capture-pane -e -p -t "$session" | grep -qE $'\e\\[([0-9;]*;)?(31|41)(;[0-9;]*)?m' ||
  { echo "FAIL: no red in the drawing on an 8-colour terminal"; tmux -L "$socket" capture-pane -e -p -t "$session" | cat -v | head -5; exit 1; }
keys Enter
wait_gone "Click on position for LINE"
keys Escape x
wait_for_exit
# Under TERM=vt100 (whose description has no F10) F10 still draws and types nothing.
tmux -L "$socket" kill-server 2>/dev/null || true
rm -f "$work/exit-status"
start_session "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS LANG=C.UTF-8 LC_ALL= \
  TERM=vt100 LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel t"
wait_for "KVEL V3.2d"
keys F10
wait_for "Click on position for LINE"
keys Enter
wait_gone "Click on position for LINE"
wait_for "[EOF]"
if screen | grep -qF "21~"; then echo "FAIL: F10 typed 21~ under TERM=vt100"; screen; exit 1; fi
keys Escape x
wait_for_exit

# A terminal that cannot place the cursor: kvel says so and ends with status 1.
tmux -L "$socket" kill-server 2>/dev/null || true
rm -f "$work/exit-status"
start_session "env TERM=dumb LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel t"
wait_for "cannot run kvel"
for _ in $(seq 1 300); do [ -s "$work/exit-status" ] && break; sleep 0.1; done
[ "$(cat "$work/exit-status")" = 1 ] || { echo "FAIL: TERM=dumb ended with $(cat "$work/exit-status")"; exit 1; }

echo "kvel terminal in tmux: ok"
