#!/usr/bin/env bash
# Runs the same script in velrun and inside kvel (F10, in a private tmux, the drawing shown in
# the terminal) and prints both times and their ratio. Each time is the best of a few runs,
# less the best run of an empty script, so start-up, the page and the prompt drop out; kvel's
# time runs from F10 until the "Press <RETURN> to continue" prompt shows.
#   bench/kvel_vs_velrun.sh [BUILD_DIR] [N_LOOP]
set -euo pipefail
build=${1:-build}
n_loop=${2:-3000000}
runs=${RUNS:-3}
command -v tmux >/dev/null || { echo "kvel_vs_velrun.sh: needs tmux" >&2; exit 2; }
for p in velrun kvel; do
  [ -x "$build/$p" ] || { echo "kvel_vs_velrun.sh: no $p in $build (make build)" >&2; exit 2; }
done
kvel=$(cd "$build" && pwd)/kvel
velrun=$(cd "$build" && pwd)/velrun

work=$(mktemp -d)
socket="kvel-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'size 10 10\n' > "$work/empty.vel"
printf 'size 10 10\ns = 0\nfor i = 1 to %d\ns = s+i*0.5\nnext i\n' "$n_loop" > "$work/loop.vel"

now() { date +%s%N; }

# The best wall time of `runs` runs of velrun on the script, in nanoseconds.
velrun_best() {
  local best=""
  for _ in $(seq 1 "$runs"); do
    local t0 t1; t0=$(now)
    "$velrun" "$work/$1" >/dev/null 2>&1 </dev/null || true
    t1=$(now)
    if [ -z "$best" ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
  done
  echo "$best"
}

screen() { tmux -L "$socket" capture-pane -p -t bench; }
# Waits (up to 120 seconds) for the screen to show the text.
wait_for() {
  local limit=$(( $(now) + 120000000000 ))
  until grep -qF -- "$1" <<<"$(screen)"; do
    [ "$(now)" -lt "$limit" ] || { echo "kvel_vs_velrun.sh: kvel never showed: $1" >&2; exit 1; }
    sleep 0.01
  done
}
# Waits (up to 120 seconds) for the text to leave the screen.
wait_gone() {
  local limit=$(( $(now) + 120000000000 ))
  while grep -qF -- "$1" <<<"$(screen)"; do
    [ "$(now)" -lt "$limit" ] || { echo "kvel_vs_velrun.sh: kvel kept showing: $1" >&2; exit 1; }
    sleep 0.01
  done
}

# The best time of `runs` F10 runs of the script in one kvel, in nanoseconds.
kvel_best() {
  tmux -L "$socket" -f /dev/null new-session -d -s bench -x 100 -y 30 -c "$work" \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color $kvel $1; sleep 30"
  wait_for "F10-Drawit"
  local best=""
  for _ in $(seq 1 "$runs"); do
    local t0 t1; t0=$(now)
    tmux -L "$socket" send-keys -t bench F10
    wait_for "Press <RETURN> to continue"
    t1=$(now)
    if [ -z "$best" ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
    # ESC leaves the drawing (and the drawing mode that follows the prompt) for the editor.
    tmux -L "$socket" send-keys -t bench Escape
    wait_gone "Press <RETURN> to continue"
    wait_for "[EOF]"
  done
  tmux -L "$socket" kill-session -t bench
  echo "$best"
}

vel=$(( $(velrun_best loop.vel) - $(velrun_best empty.vel) ))
kv=$(( $(kvel_best loop.vel) - $(kvel_best empty.vel) ))
awk -v v="$vel" -v k="$kv" -v n="$n_loop" 'BEGIN {
  printf "loop of %d: velrun %.3f s, kvel %.3f s; kvel/velrun %.2f\n", n, v / 1e9, k / 1e9,
         (v > 0 ? k / v : 0)
}'
