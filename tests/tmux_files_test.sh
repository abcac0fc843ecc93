#!/usr/bin/env bash
# The real kvel in tmux, as a user meets its files: a script with a very long comment line is
# drawn without messages and saved back byte for byte; save-as over an existing data file
# asks first; the file chooser in a directory without scripts never loads its pattern; the
# error list scrolls and Enter takes the cursor to a message's line.
set -euo pipefail
kvel="$1"
name=kvel-files
source "$(dirname "$0")/tmux_lib.sh"

inode() { stat -c %i "$1"; }
# Waits until the file at $1 has been replaced (a save renames a new file over it).
wait_replaced() {
  for _ in $(seq 1 300); do
    [ "$(inode "$1")" != "$2" ] && return 0
    sleep 0.1
  done
  echo "FAIL: $1 was not saved"; screen; exit 1
}

# A 5002-character comment between two commands, CR LF line ends, no final line end.
long=$(head -c 5000 /dev/zero | tr '\0' 'X')
printf 'size 10 10\r\n! %s\r\namove 1 1\r\nbox 2 2' "$long" > "$work/long.vel"
cp "$work/long.vel" "$work/long.orig"
printf '1 2\n3 4\n' > "$work/growth.dat"
mkdir "$work/empty"

start_session "env -u DISPLAY -u WAYLAND_DISPLAY -u VEL_HEADLESS TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $kvel long"
wait_for "Current file={LONG.vel}"
wait_for "box 2 2"

# F10 draws without a message (the comment is one line); F2 without an edit writes the file
# back byte for byte.
keys F10
wait_for "Click on position for LINE"
keys Enter
wait_for "[EOF]"
screen | grep -qF "Unrecognized" && { echo "FAIL: the long comment gave messages"; screen; exit 1; }
before=$(inode "$work/long.vel")
keys F2
wait_replaced "$work/long.vel" "$before"
cmp "$work/long.vel" "$work/long.orig" || { echo "FAIL: a save without an edit changed the file"; exit 1; }

# End on a CR LF line goes to the end of its text: what is typed there stays on the line.
keys Down Down End " 3"
wait_for "amove 1 1 3"
before=$(inode "$work/long.vel")
keys F2
wait_replaced "$work/long.vel" "$before"
grep -q $'^amove 1 1 3\r$' "$work/long.vel" || { echo "FAIL: typed at End of a CR LF line"; cat -A "$work/long.vel" | cut -c1-40; exit 1; }

# F4 over an existing file asks; Enter (No) keeps it, the current file stays.
keys F4
wait_for "New vel file name"
keys "growth.dat" Enter
wait_for "File exists, overwrite (Y/N)?"
keys Enter
wait_for "Current file={LONG.vel}"
[ "$(cat "$work/growth.dat")" = $'1 2\n3 4' ] || { echo "FAIL: F4 replaced growth.dat"; exit 1; }

# The chooser in a directory without scripts: Enter on the Disk/Dir field lists again and
# never loads the pattern; Esc leaves with the buffer as it was.
keys F3
wait_for "Name of file to load"
keys "empty/*.vel" Enter
wait_for "Disk/Dir Specification"
keys Enter Enter
wait_for "Disk/Dir Specification"
keys Escape
wait_for "Current file={LONG.vel}"
screen | grep -qF "box 2 2" || { echo "FAIL: the chooser replaced the buffer"; screen; exit 1; }
keys F2
sleep 0.5
ls "$work" "$work/empty" | grep -qF '*' && { echo "FAIL: a file named like a pattern was made"; ls -la "$work"; exit 1; }

# The error list: 30 bad lines; PgDn scrolls to the later messages, Enter goes to the line.
bad=""
for i in $(seq 1 30); do bad+="bogus$i 1"$'\n'; done
printf 'size 10 10\n%s' "$bad" > "$work/bad.vel"
keys F3
wait_for "Name of file to load"
keys "bad.vel" Enter
wait_for "Current file={bad.vel}"
keys F10
wait_for "Abort (Y/N)"
keys y
wait_for "Press any key to continue"
keys PageDown PageDown PageDown
wait_for "BOGUS25"   # the list holds fifty lines: down to line 26's message
keys Enter
wait_for "F1-Help"
keys Q
wait_for "Qbogus25 1"
# F5 shows the same list again, and it scrolls the same way.
keys F5
wait_for "Press any key to continue"
keys PageDown PageDown PageDown
wait_for "BOGUS25"
keys Escape
wait_for "Qbogus25 1"
keys Escape
wait_for "Changes not saved"
keys n
wait_for "Exit from kvel"
keys y
wait_for_exit
echo "kvel files in tmux: ok"
