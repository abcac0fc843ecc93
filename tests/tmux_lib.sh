# Shared by the tests that drive the real kvel in tmux: a private tmux server and scratch
# directory that go away at the end, and helpers to read the screen and type.
# The including script sets `name` first; it gets `work`, `socket` and `session`.
work=$(mktemp -d)
session="${name}-$$"
socket="${name}-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }
# Waits until the screen shows the text (a pattern for grep -F), up to 30 seconds.
wait_for() {
  for _ in $(seq 1 300); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: the screen never showed: $1"; screen; exit 1
}
# Waits until the screen no longer shows the text, up to 30 seconds.
wait_gone() {
  for _ in $(seq 1 300); do
    if ! screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: the screen still shows: $1"; screen; exit 1
}
# Starts COMMAND in the session, in the scratch directory, on a 100 x 30 terminal; when it
# ends its exit status goes to $work/exit-status.
# A tmux server that fails to come up on a busy machine ("server exited unexpectedly") is
# started again on a fresh server, up to three times.
# Each session also gets a server of its own: a server still going away after a kill-server
# would take no new session.
sessions=0
start_session() {
  local attempt
  for attempt in 1 2 3; do
    sessions=$((sessions + 1))
    socket="${name}-$$-$sessions"
    if tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 -c "$work" \
      "$1; echo \$? > $work/exit-status; sleep 30"; then
      return 0
    fi
    tmux -L "$socket" kill-server 2>/dev/null || true
    sleep 1
  done
  echo "FAIL: tmux did not start"; exit 1
}
# Waits up to 30 seconds for the program to end, and checks that it ended with status 0.
wait_for_exit() {
  for _ in $(seq 1 300); do
    [ -s "$work/exit-status" ] && break
    sleep 0.1
  done
  [ -s "$work/exit-status" ] || { echo "FAIL: kvel did not leave"; screen; exit 1; }
  [ "$(cat "$work/exit-status")" = 0 ] || { echo "FAIL: kvel ended with $(cat "$work/exit-status")"; exit 1; }
}
