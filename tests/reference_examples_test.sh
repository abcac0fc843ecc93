#!/usr/bin/env bash
# Every example of the reference compiles and runs without a message: each is written by
# refgen into a directory of its own with its data files, and run there by velrun.
set -uo pipefail
refgen=$(realpath "$1") velrun=$(realpath "$2") sources=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$refgen" examples "$sources" "$work" || { echo "FAIL: refgen could not write the examples"; exit 1; }
failures=0
count=0
cd "$work"
while read -r id; do
  count=$((count + 1))
  output=$("$velrun" "$id.vel" < /dev/null 2>&1)
  status=$?
  if [ "$status" != 0 ] || [ -n "$output" ]; then
    echo "FAIL: example $id (status $status)"
    printf '%s\n' "$output" | head -20
    failures=$((failures + 1))
  fi
done < examples.list
[ "$count" -gt 0 ] || { echo "FAIL: no examples"; exit 1; }
echo "$count examples, $failures with messages"
[ "$failures" -eq 0 ]
