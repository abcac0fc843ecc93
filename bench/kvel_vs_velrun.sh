#!/usr/bin/env bash
# Runs the same script in velrun and inside kvel (F10, in a private tmux, the drawing shown in
# the terminal) and prints both times and their ratio. The runs go in rounds: each round runs
# the loop and an empty script in velrun, then both in kvel, so a machine whose speed drifts
# moves both sides alike. A round's time of each side is its loop less its empty script
# (start-up, the page and the prompt drop out); kvel's time runs from F10 until the
# "Press <RETURN> to continue" prompt shows. Printed: the median of the rounds' ratios, and
# the best time of each side.
#   bench/kvel_vs_velrun.sh [BUILD_DIR] [N_LOOP]
set -euo pipefail
build=${1:-build}
n_loop=${2:-3000000}
runs=${RUNS:-5}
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

# One velrun run of the script, in nanoseconds.
velrun_once() {
  local t0 t1; t0=$(now)
  "$velrun" "$work/$1" >/dev/null 2>&1 </dev/null || true
  t1=$(now)
  echo $((t1 - t0))
}

screen() { tmux -L "$socket" capture-pane -p -t "$1"; }
# Waits (up to 120 seconds) for session $1's screen to show the text $2.
wait_for() {
  local limit=$(( $(now) + 120000000000 ))
  until grep -qF -- "$2" <<<"$(screen "$1")"; do
    [ "$(now)" -lt "$limit" ] || { echo "kvel_vs_velrun.sh: kvel never showed: $2" >&2; exit 1; }
    sleep 0.005
  done
}
# Waits (up to 120 seconds) for the text $2 to leave session $1's screen.
wait_gone() {
  local limit=$(( $(now) + 120000000000 ))
  while grep -qF -- "$2" <<<"$(screen "$1")"; do
    [ "$(now)" -lt "$limit" ] || { echo "kvel_vs_velrun.sh: kvel kept showing: $2" >&2; exit 1; }
    sleep 0.005
  done
}

# A kvel session named $1 editing the script $1.vel.
kvel_start() {
  tmux -L "$socket" -f /dev/null new-session -d -s "$1" -x 100 -y 30 -c "$work" \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color $kvel $1.vel; sleep 30"
  wait_for "$1" "F10-Drawit"
}
# One F10 run in session $1, in nanoseconds; ESC then leaves the drawing (and the drawing
# mode that follows the prompt) for the editor.
kvel_once() {
  local t0 t1; t0=$(now)
  tmux -L "$socket" send-keys -t "$1" F10
  wait_for "$1" "Press <RETURN> to continue"
  t1=$(now)
  tmux -L "$socket" send-keys -t "$1" Escape
  wait_gone "$1" "Press <RETURN> to continue"
  wait_for "$1" "[EOF]"
  echo $((t1 - t0))
}

kvel_start loop
kvel_start empty
rounds=""
for _ in $(seq 1 "$runs"); do
  v=$(( $(velrun_once loop.vel) - $(velrun_once empty.vel) ))
  k=$(( $(kvel_once loop) - $(kvel_once empty) ))
  rounds+="$v $k"$'\n'
done
awk -v n="$n_loop" '
  NF == 2 { m++; r[m] = ($1 > 0 ? $2 / $1 : 0)
            if (bv == "" || $1 < bv) bv = $1; if (bk == "" || $2 < bk) bk = $2 }
  END {
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (r[j] < r[i]) { t = r[i]; r[i] = r[j]; r[j] = t }
    med = (m % 2 ? r[(m + 1) / 2] : (r[m / 2] + r[m / 2 + 1]) / 2)
    printf "loop of %d: velrun %.3f s, kvel %.3f s (best of %d rounds); kvel/velrun %.2f (median of the rounds, %.2f to %.2f)\n",
           n, bv / 1e9, bk / 1e9, m, med, r[1], r[m]
  }' <<<"$rounds"
