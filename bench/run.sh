#!/usr/bin/env bash
# Runs every benchmark built in build/bin (or the folder given) one after another and exits
# non-zero when one fails or prints a ratio that misses its goal ("MISSED"). Not part of the
# test suite: run it on a quiet machine, after `cmake --build build`.
#   bench/run.sh [bin-folder] [name-filter]
set -u
carpeta="${1:-$(dirname "$0")/../build/bin}"
filtro="${2:-}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fallos=0
shopt -s nullglob
for b in "$carpeta"/bench_*; do
  [ -x "$b" ] || continue
  nombre=$(basename "$b")
  [[ -n "$filtro" && "$nombre" != *"$filtro"* ]] && continue
  echo "=== $nombre"
  salida=$("$b" 2>&1)
  rc=$?
  printf '%s\n' "$salida" | grep -E "ratio|MISSED|ms|rows|error|Error" | grep -v "^-\|^Benchmark\|^BM_" || true
  # Every "ratio: N (goal <= G)" line is checked here, whether or not the benchmark says MISSED.
  fuera=$(printf '%s\n' "$salida" | awk '
    match($0, /ratio: [0-9.]+ \(goal <= [0-9.e+]+\)/) {
      split(substr($0, RSTART, RLENGTH), p, /[ ()<=]+/); if (p[2] + 0 > p[4] + 0) n++ }
    /MISSED/ { m++ }
    END { print (n > m ? n : m) + 0 }')
  if [ $rc -ne 0 ]; then
    echo "$nombre exited with $rc"
    fallos=$((fallos + 1))
  elif [ "$fuera" -gt 0 ]; then
    echo "$nombre: $fuera ratio(s) missed their goal"
    fallos=$((fallos + 1))
  fi
done
echo "benchmarks missing their goal or failing: $fallos"
[ $fallos -eq 0 ]
