# shellcheck shell=bash
# What the benchmark scripts share, sourced by bench/*.sh (bash).
#
# Each run is a whole process, timed by the wall clock with its peak resident
# memory from /usr/bin/time %M. Scripts run their tools side by side in rounds (each tool once
# per round) so a slow spell of the shared machine falls on all of them, and report medians.

bench_work=$(mktemp -d)
trap 'rm -rf "$bench_work"' EXIT
bench_samples="$bench_work/samples"
: > "$bench_samples"

# bench_need COMMAND PACKAGE: installs the Debian package when the command is missing.
bench_need() {
  command -v "$1" >/dev/null && return 0
  apt-get install -y "$2" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "$2" >/dev/null; }
  command -v "$1" >/dev/null || { echo "$(basename "$0"): needs $1 (apt-get install $2)" >&2; exit 2; }
}

# bench_need_matplotlib: Debian's python3-matplotlib for /usr/bin/python3.
bench_need_matplotlib() {
  /usr/bin/python3 -c "import matplotlib" 2>/dev/null && return 0
  apt-get install -y python3-matplotlib >/dev/null 2>&1 ||
    { apt-get update >/dev/null && apt-get install -y python3-matplotlib >/dev/null; }
}

# bench_measure LABEL COMMAND...: one run of COMMAND (output discarded), appended to the
# samples as "LABEL MICROSECONDS KB". A failing run is reported and still counted.
bench_measure() {
  local label="$1"
  shift
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  if ! /usr/bin/time -f %M -o "$bench_work/mem" "$@" >/dev/null 2>"$bench_work/err" </dev/null; then
    echo "$(basename "$0"): $label failed:" >&2
    head -n 5 "$bench_work/err" >&2
  fi
  t1=${EPOCHREALTIME/[.,]/}
  echo "$label $(( t1 - t0 )) $(tail -n 1 "$bench_work/mem")" >> "$bench_samples"
}

# bench_medians: one line per label, in the order first measured: "LABEL SECONDS MIB RUNS",
# the medians of its runs' times and peak memories.
bench_medians() {
  awk '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { if (!($1 in count)) order[++labels] = $1
      c = ++count[$1]; ms[$1, c] = $2; kb[$1, c] = $3 }
    END {
      for (k = 1; k <= labels; k++) {
        l = order[k]; n = count[l]
        for (i = 1; i <= n; i++) { a[i] = ms[l, i]; b[i] = kb[l, i] }
        printf "%s %.4f %.1f %d\n", l, median(a, n) / 1e6, median(b, n) / 1024, n
      }
    }' "$bench_samples"
}

# bench_paired_ratio A B [A0 B0]: the median over rounds of A's time over B's, run i of one
# against run i of the other (run i of both falls in round i). With A0 and B0 (empty runs of
# each tool), each round's ratio is of (A - A0) over (B - B0): the work without start-up.
bench_paired_ratio() {
  awk -v a="$1" -v b="$2" -v a0="${3:-}" -v b0="${4:-}" '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { t[$1, ++c[$1]] = $2 }
    END {
      n = c[a] < c[b] ? c[a] : c[b]
      for (i = 1; i <= n; i++) {
        x = t[a, i] - (a0 != "" ? t[a0, i] : 0); y = t[b, i] - (b0 != "" ? t[b0, i] : 0)
        r[i] = y > 0 ? x / y : 0
      }
      printf "%.2f\n", n ? median(r, n) : 0
    }' "$bench_samples"
}
