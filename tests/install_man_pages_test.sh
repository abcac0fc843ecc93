#!/usr/bin/env bash
# make install puts the manual pages where man finds them, and man reads them.
set -uo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "FAIL: cmake --install"; exit 1; }
failures=0
for page in kvel velrun vinstall; do
  file="$prefix/share/man/man1/$page.1"
  if [ ! -f "$file" ]; then
    echo "FAIL: $file was not installed"; failures=$((failures + 1)); continue
  fi
  text=$(MANWIDTH=80 man -l "$file" 2>&1)
  if ! printf '%s\n' "$text" | grep -q "^NAME"; then
    echo "FAIL: man -l $file"; printf '%s\n' "$text" | head -5; failures=$((failures + 1))
  fi
done
# velrun(1) documents the options and the exit statuses that velrun has.
text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/velrun.1")
for word in --help --version --format --dpi --answer "EXIT STATUS"; do
  printf '%s\n' "$text" | grep -q -- "$word" || { echo "FAIL: velrun(1) lacks $word"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
