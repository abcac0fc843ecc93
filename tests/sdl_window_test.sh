#!/usr/bin/env bash
# Runs the real-window checks on an X server of their own: an Xvfb on a free display number
# (chosen by Xvfb itself), with a 2560 x 1600 screen, stopped again at the end. Skips (exit
# 77) only when Xvfb is not installed.
set -euo pipefail
check="$1"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed"
  exit 77
fi
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes its display number to the file on descriptor 3 once it accepts connections.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$work/display" 2>/dev/null || true)
if [ -z "$display" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$work/xvfb.log"
  exit 1
fi
env -u VEL_HEADLESS -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$display" "$check"
