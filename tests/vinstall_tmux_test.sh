#!/usr/bin/env bash
# Builds the distribution disks from the build tree, runs the real vinstall from the first
# disk in tmux with a scratch home directory, takes the defaults and option 1, lets it add the
# path to ~/.profile, and then checks the installation: DEST/velrun and DEST/kvel work from
# the installed layout, and a new login shell finds them on its PATH.
set -euo pipefail
src="$1"
build="$2"
name=vinstall-test
source "$(dirname "$0")/tmux_lib.sh"

bash "$src/scripts/make-dist" "$build" "$work/dist" >/dev/null
for f in vinstall PKUNZIP.EXE vel1.zip vel2.zip vel3.zip vel4.zip VEL_FMT.ZIP VEL_FVE.ZIP; do
  [ -f "$work/dist/disk1/$f" ] || { echo "FAIL: make-dist wrote no disk1/$f"; ls -la "$work/dist/disk1"; exit 1; }
done
# With small disks the extra fonts move to further disks; option 1 stays on the first.
bash "$src/scripts/make-dist" "$build" "$work/small" 1000 >/dev/null
[ -f "$work/small/disk1/vel1.zip" ] && [ -f "$work/small/disk2/VEL_FMT.ZIP" ] &&
  [ -f "$work/small/disk3/VEL_FVE.ZIP" ] || { echo "FAIL: small disks"; ls -R "$work/small"; exit 1; }

printf '# my profile\nPATH="$HOME/bin:$PATH"\nexport LANG=C.UTF-8\n' > "$work/.profile"
cp "$work/.profile" "$work/profile.before"
dest="$work/VEL"

start_session "env HOME=$work TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $work/dist/disk1/vinstall"
wait_for "KVEL Installation Program V2.0"
wait_for "Press any key to continue..."
keys x
wait_for "Enter the full path where installation files will be found"
wait_for 'C:\DIST\DISK1\'
keys Enter
wait_for "Enter the full path where KVEL will be kept"
keys Enter
wait_for "Are these paths correct?"
wait_for 'Destination path is C:\VEL'
keys y
wait_for "Select Installation Options"
wait_for "Space used by installation (bytes) : 792576"
keys c
wait_for "Are these options correct?"
keys y
wait_for "Add path for KVEL to ~/.profile file?"
keys y
wait_for "~/.profile now includes KVEL path"
keys x
wait_for "Installation is now complete"
wait_for "2) run the file $dest/newpath.sh"
keys x
wait_for_exit

for f in kvel velrun vinstall; do [ -x "$dest/$f" ] || { echo "FAIL: no $dest/$f"; exit 1; }; done
[ -f "$dest/font/font.dat" ] && [ -d "$dest/exe" ] || { echo "FAIL: no font/ or exe/"; ls -R "$dest"; exit 1; }
[ ! -e "$dest/PKUNZIP.EXE" ] || { echo "FAIL: PKUNZIP.EXE left in $dest"; exit 1; }

[ "$("$dest/velrun" --eval 1+1)" = "number 2" ] || { echo "FAIL: installed velrun --eval"; exit 1; }
printf 'size 4 4\namove 1 1\naline 3 3\n' > "$work/tiny.vel"
"$dest/velrun" --calls "$work/tiny.vel" | grep -qx "line_to 3 3" || { echo "FAIL: tiny script"; exit 1; }
"$dest/velrun" --png "$work/demo.png" "$src/examples/demo.vel" >/dev/null ||
  { echo "FAIL: the installed velrun does not render demo.vel"; exit 1; }
[ "$(stat -c %s "$work/demo.png")" -gt 1000 ] || { echo "FAIL: demo.png is empty"; exit 1; }

# The start-up file: the PATH line holds the destination, every other line as it was.
expected="# my profile
PATH=\"\$HOME/bin:\$PATH\":'$dest'
export LANG=C.UTF-8"
[ "$(cat "$work/.profile")" = "$expected" ] || { echo "FAIL: .profile:"; cat -A "$work/.profile"; exit 1; }
cmp -s "$work/.profile.vel" "$work/profile.before" || { echo "FAIL: the backup .profile.vel"; exit 1; }
[ "$(cat "$dest/newpath.sh")" = "PATH=\"\$HOME/bin:\$PATH\":'$dest'" ] || { echo "FAIL: newpath.sh"; exit 1; }
found=$(env -i HOME="$work" PATH=/usr/bin:/bin sh -lc 'command -v velrun')
[ "$found" = "$dest/velrun" ] || { echo "FAIL: a login shell finds velrun at '$found'"; exit 1; }

# The installed kvel starts and finds its files.
tmux -L "$socket" kill-session -t "$session"
rm -f "$work/exit-status"
printf 'size 10 10\n' > "$work/t.vel"
start_session "env HOME=$work TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} VEL_HEADLESS=1 $dest/kvel t"
wait_for "Current file={T.vel}"
keys Escape x
wait_for_exit
echo "vinstall in tmux: ok"
