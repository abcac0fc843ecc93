#!/usr/bin/env bash
# The real kvel in tmux, stopped by SIGTERM or SIGHUP while it saves a large script and while a
# drawing waits at its end, and by the terminal going away during that wait: each time the
# script reaches abort.vel, the script's own file holds its old or its new text, the terminal
# is given back in its normal modes and kvel ends (a kvel still there after 20 seconds counts
# as hung).
set -euo pipefail
kvel="$1"
name=kvel-signals
source "$(dirname "$0")/tmux_lib.sh"

# The pane runs kvel, then records its exit status and the terminal's modes.
runs=0
start_kvel() {
  rm -f "$work/exit-status" "$work/stty" "$work"/abort*.vel
  # Each run on a server of its own: a server that is still going away takes no new session.
  tmux -L "$socket" kill-server 2>/dev/null || true
  runs=$((runs + 1))
  socket="${name}-$$-$runs"
  tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 -c "$work" \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color \
     LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel $1; echo \$? > $work/exit-status; stty -a > $work/stty; sleep 30"
  wait_for "F10-Drawit"
  shell_pid=$(tmux -L "$socket" display -p -t "$session" '#{pane_pid}')
  kvel_pid=$(pgrep -P "$shell_pid" | head -1)
  [ -n "$kvel_pid" ] || { echo "FAIL: no kvel process"; exit 1; }
}
ended_with_rescue() {  # $1 what was done; $2 the text abort.vel must hold
  for _ in $(seq 1 200); do
    kill -0 "$kvel_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$kvel_pid" 2>/dev/null; then echo "FAIL: $1: kvel is still running"; exit 1; fi
  [ -f "$work/abort.vel" ] || { echo "FAIL: $1: no abort.vel"; ls -la "$work"; exit 1; }
  cmp -s "$work/abort.vel" <(printf '%s' "$2") ||
    { echo "FAIL: $1: abort.vel does not hold the script ($(wc -c < "$work/abort.vel") bytes)"; exit 1; }
}
terminal_given_back() {  # $1 what was done
  for _ in $(seq 1 100); do
    [ -s "$work/stty" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/exit-status")" = 1 ] || { echo "FAIL: $1: kvel ended with $(cat "$work/exit-status")"; exit 1; }
  grep -qw -- "icanon" "$work/stty" && grep -qw -- "echo" "$work/stty" ||
    { echo "FAIL: $1: the terminal was not given back:"; cat "$work/stty"; exit 1; }
  screen | grep -qF "Vel is aborting" || { echo "FAIL: $1: no word of the rescue"; screen; exit 1; }
}

# A script of about 4 MB, so that the save takes a while; one typed line makes it changed.
awk 'BEGIN { print "size 10 10"; for (i = 0; i < 100000; i++) printf "amove %d 1 ! a line to save\n", i }' \
  > "$work/big.vel"
old_big=$(cat "$work/big.vel"; echo x)
new_big="! typed
${old_big%x}"

for signal in TERM HUP; do
  what="SIG$signal during a save"
  cp "$work/big.vel" "$work/big.orig"
  start_kvel big
  keys "! typed" Enter
  wait_for "! typed"
  keys F2
  # As soon as the save's temporary file is there (or the save is over), the signal.
  for _ in $(seq 1 2000); do
    compgen -G "$work/big.vel.kvel-*" > /dev/null && break
    [ -f "$work/big.vel.bak" ] && break
    sleep 0.005
  done
  kill -s "$signal" "$kvel_pid"
  ended_with_rescue "$what" "$new_big"
  terminal_given_back "$what"
  now=$(cat "$work/big.vel"; echo x)
  [ "$now" = "$old_big" ] || [ "$now" = "${new_big}x" ] ||
    { echo "FAIL: $what: big.vel holds neither text"; exit 1; }
  cp "$work/big.orig" "$work/big.vel"
  rm -f "$work"/big.vel.bak "$work"/big.vel.kvel-* "$work"/big.vel.bak.kvel-*
done

printf 'size 10 10\namove 2 2\nbox 3 2 fill red\n' > "$work/draw.vel"
drawn=$'size 10 10\namove 2 2\nbox 3 2 fill red\n'
for signal in TERM HUP; do
  what="SIG$signal at the end of a drawing"
  start_kvel draw
  keys F10
  wait_for "Click on position for LINE"
  kill -s "$signal" "$kvel_pid"
  ended_with_rescue "$what" "$drawn"
  terminal_given_back "$what"
done

what="the terminal closed at the end of a drawing"
start_kvel draw
keys F10
wait_for "Click on position for LINE"
tmux -L "$socket" kill-server
ended_with_rescue "$what" "$drawn"
# The pane's shell is gone too before the scratch directory goes.
for _ in $(seq 1 100); do
  kill -0 "$shell_pid" 2>/dev/null || break
  sleep 0.1
done
echo "kvel signals in tmux: ok"
