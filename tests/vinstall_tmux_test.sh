#!/usr/bin/env bash
# Builds the distribution disks from the build tree, runs the real vinstall from the first
# disk in tmux with a scratch home directory, types a destination with a blank and a dash below
# a directory that is not there, takes option 1, lets it add the path to ~/.profile, and then
# checks the installation: DEST/velrun and DEST/kvel work from the installed layout, and a new
# login shell finds them on its PATH. Then, from small disks, an option on a later disk that
# is never inserted: the install says it is incomplete and ends with status 1.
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
dest="$work/MY APPS/KVEL-3"
# What option 1's archives unpack to, by make-dist's list of the disks.
unpacked=$(awk '$1 ~ /^vel[1-4]\.zip$/ { n += $3 } END { print n }' "$work/dist/disk1/DISKS.LST")
[ "$unpacked" -gt 100000 ] || { echo "FAIL: DISKS.LST:"; cat "$work/dist/disk1/DISKS.LST"; exit 1; }

start_session "env HOME=$work TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $work/dist/disk1/vinstall"
wait_for "KVEL Installation Program V2.0"
wait_for "KVEL Version 3.2d"
wait_for "Press any key to continue..."
keys x
wait_for "Enter the full path where installation files will be found"
wait_for 'C:\DIST\DISK1\'
wait_for 'is ~/dist/disk1'
keys Enter
wait_for "Enter the full path where KVEL will be kept"
keys C-y
keys -l 'C:\MY APPS\KVEL-3'
keys Enter
wait_for "Are these paths correct?"
wait_for 'Destination path is C:\MY APPS\KVEL-3'
wait_for 'is ~/MY APPS/KVEL-3'
keys y
wait_for "Select Installation Options"
wait_for "Space used by installation (bytes) : $unpacked"
wait_for "Press 1 or 3 to select/deselect option, C to continue, Q to quit"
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
start_session "env HOME=$work TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} VEL_HEADLESS=1 '$dest/kvel' t"
wait_for "Current file={T.vel}"
keys Escape x
wait_for_exit

# From the small disks: the extra fonts are on disks 2 and 3. Choosing them and stopping at
# the disk prompt leaves option 1 installed and says the rest is not.
tmux -L "$socket" kill-session -t "$session"
rm -f "$work/exit-status"
rm -rf "$work/VEL"
start_session "env HOME=$work TERM=screen-256color LSAN_OPTIONS=${LSAN_OPTIONS:-} $work/small/disk1/vinstall"
wait_for "Press any key to continue..."
keys x
wait_for "Enter the full path where installation files will be found"
keys Enter
wait_for "Enter the full path where KVEL will be kept"
keys Enter
wait_for "Are these paths correct?"
keys y
wait_for "3.  ( )  Install Extra Fonts"
# With option 3 the extra fonts take the place of vel3.zip.
with_fonts=$(awk '$1 ~ /^(vel[124]\.zip|VEL_FMT\.ZIP|VEL_FVE\.ZIP)$/ { n += $3 } END { print n }' \
  "$work/small/disk1/DISKS.LST")
keys 3
wait_for "Space used by installation (bytes) : $with_fonts"
keys c
wait_for "Are these options correct?"
keys y
wait_for "Selected options yet to be installed"
wait_for "Insert next disk into drive C"
keys q
wait_for "Installation is incomplete"
wait_for "The path for KVEL was not added"
keys x
for _ in $(seq 1 300); do [ -s "$work/exit-status" ] && break; sleep 0.1; done
[ "$(cat "$work/exit-status" 2>/dev/null)" = 1 ] || { echo "FAIL: an incomplete install ended with '$(cat "$work/exit-status" 2>/dev/null)'"; exit 1; }
[ -x "$work/VEL/kvel" ] || { echo "FAIL: option 1 was not installed from the small disks"; exit 1; }
[ ! -e "$work/VEL/PKUNZIP.EXE" ] || { echo "FAIL: PKUNZIP.EXE left in $work/VEL"; exit 1; }
echo "vinstall in tmux: ok"
