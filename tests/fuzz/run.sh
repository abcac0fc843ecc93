#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build tree.
#   run.sh regress BUILD         every target once over its corpus and its saved crash inputs
#   run.sh fuzz BUILD SECONDS    each target in turn, fuzzing for SECONDS; what it learns goes
#                                to BUILD/corpus/TARGET, what it finds to BUILD/findings/
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mode="$1" build="$2" seconds="${3:-60}"
targets=(script eval font editor graph_block startup_file eps unpacker typesetter output data_file)
failures=0
for t in "${targets[@]}"; do
  exe="$build/fuzz_$t"
  [ -x "$exe" ] || { echo "run.sh: $exe is missing" >&2; exit 2; }
  inputs=("$here/corpus/$t")
  [ -d "$here/crashes/$t" ] && inputs+=("$here/crashes/$t")
  if [ "$mode" = regress ]; then
    if ! "$exe" -runs=0 -rss_limit_mb=2048 -timeout=60 "${inputs[@]}" > "$build/regress-$t.log" 2>&1; then
      echo "FAIL: fuzz target $t on its corpus (see $build/regress-$t.log)"
      tail -20 "$build/regress-$t.log"
      failures=$((failures + 1))
    else
      echo "fuzz target $t: $(grep -c . < <(ls "${inputs[@]}")) inputs ok"
    fi
  else
    mkdir -p "$build/corpus/$t" "$build/findings"
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -dict="$here/vel.dict" \
      -artifact_prefix="$build/findings/$t-" -print_final_stats=1 \
      "$build/corpus/$t" "${inputs[@]}" 2>&1 | tail -15
  fi
done
[ "$failures" -eq 0 ]
