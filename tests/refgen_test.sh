#!/usr/bin/env bash
# refgen refuses prose that disagrees with the code's tables, and its check finds a page that
# is not what it writes.
set -uo pipefail
refgen=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect_errors NAME WORDS... -- runs refgen pages on $work/src, wants status 1 and each text.
expect_errors() {
  local name="$1"; shift
  local output status
  output=$("$refgen" pages "$work/src" "$work/out" 2>&1)
  status=$?
  [ "$status" = 1 ] || { echo "FAIL: $name: status $status"; failures=$((failures + 1)); }
  for text in "$@"; do
    printf '%s\n' "$output" | grep -qF -- "$text" ||
      { echo "FAIL: $name: no \"$text\" in:"; printf '%s\n' "$output"; failures=$((failures + 1)); }
  done
}

mkdir -p "$work/src" "$work/out"
# A command with too few operands, a word that is no verb, and every other verb missing.
printf '= commands\ntitle Commands\n@ ARC r a1\nDraws.\n@ FROB x\nNothing.\n' > "$work/src/commands.ref"
expect_errors "commands" "names 2 operands, the record of \`ARC\` holds 3" \
  "\`FROB\` is not a verb" "the verb \`ALINE\` has no entry"

rm "$work/src/commands.ref"
printf '= functions\ntitle Functions\n@ SIN x y\nSine.\n' > "$work/src/functions.ref"
expect_errors "functions" "\`SIN\` takes 1 arguments, the entry names 2" \
  "the function \`COS\` has no entry"

rm "$work/src/functions.ref"
printf '= graph\ntitle Graphs\n@ data\nReads a file.\n' > "$work/src/graph.ref"
expect_errors "graph words" "the graph word \`dticks\` is not described" \
  "the graph word \`nomissing\` is not described"

printf '= blocks\ntitle Blocks\n@ path\n```vel\nsize 1 1\n' > "$work/src/blocks.ref"
expect_errors "an open example" "a \`\`\` block is not closed"

# A page that is not what refgen writes is found by the check.
rm "$work/src/"*.ref
printf '= velrun\ntitle velrun\n@ -o\nWrites a file.\n' > "$work/src/velrun.ref"
"$refgen" pages "$work/src" "$work/out" || { echo "FAIL: pages"; failures=$((failures + 1)); }
"$refgen" check "$work/src" "$work/out" || { echo "FAIL: a fresh page is stale"; failures=$((failures + 1)); }
echo "changed by hand" >> "$work/out/velrun.md"
if "$refgen" check "$work/src" "$work/out" 2>/dev/null; then
  echo "FAIL: the check passes a changed page"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
