#!/usr/bin/env bash
# Drives the real kvel in a real terminal through tmux: it opens a script, shows the editor's
# screen, takes typed text, saves with F2 (keeping a backup) and leaves with Alt-X.
set -euo pipefail
kvel="$1"
name=kvel-test
source "$(dirname "$0")/tmux_lib.sh"

printf 'size 10 10\namove 2 2\nbox 3 2 fill grey20\n' > "$work/MyPlot.vel"

start_session "env TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel myplot"

wait_for "KVEL V3.2d  Current file={MYPLOT.vel}"
wait_for "F1-Help  F2-Save  F3-Load  F4-Saveas  F5-Errs  F9-Graph  F10-Drawit ^Z Quit"
wait_for "box 3 2 fill grey20"
wait_for "[EOF]"
screen | grep -qF "Memory Used=" || { echo "FAIL: no title line"; screen; exit 1; }
screen | grep -qF "═══════" || { echo "FAIL: no double line"; screen; exit 1; }

# Type a new first line, save, and leave.
keys "! drawn by tmux" Enter
wait_for "! drawn by tmux"
keys F2
for _ in $(seq 1 300); do
  [ -f "$work/MyPlot.vel.bak" ] && break
  sleep 0.1
done
expected=$'! drawn by tmux\nsize 10 10\namove 2 2\nbox 3 2 fill grey20\n'
actual=$(cat "$work/MyPlot.vel"; echo x)
if [ "${actual%x}" != "$expected" ]; then
  echo "FAIL: the saved file is not what was typed:"; cat -A "$work/MyPlot.vel"; exit 1
fi
[ "$(cat "$work/MyPlot.vel.bak")" = $'size 10 10\namove 2 2\nbox 3 2 fill grey20' ] ||
  { echo "FAIL: MyPlot.vel.bak does not hold the old file"; exit 1; }

# Alt-X leaves at once: the buffer is saved, so there is no question.
keys Escape x
wait_for_exit
echo "kvel in tmux: ok"
