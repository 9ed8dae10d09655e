#!/usr/bin/env bash
# Builds and runs every benchmark (or only those named: bench/run.sh report_bench ...); each
# prints its own figures. A benchmark that fails is reported and the others still run; the
# script then ends with an error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ $# -gt 0 ]; then
  benches=()
  for name in "$@"; do benches+=("build/bench/$name"); done
else
  shopt -s nullglob
  benches=(build/bench/*)
fi
ran=0
failed=()
for b in "${benches[@]}"; do
  # Only the benchmark programs: build/bench also holds CMake's own folders and files.
  if [ ! -f "$b" ] || [ ! -x "$b" ]; then
    [ $# -gt 0 ] && failed+=("$(basename "$b") (no such benchmark)")
    continue
  fi
  echo "== $(basename "$b")"
  if "$b"; then
    ran=$((ran + 1))
  else
    failed+=("$(basename "$b")")
  fi
done
echo "ran $ran benchmarks"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
if [ "$ran" -eq 0 ]; then
  echo "no benchmark found in build/bench"
  exit 1
fi
