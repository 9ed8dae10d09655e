#!/usr/bin/env bash
# Builds and runs every benchmark (or only those named: bench/run.sh report_bench ...); each
# prints its own figures beside the baseline it measured in the same run. A benchmark that
# fails is reported and the others still run; the script then ends with an error.
#
#   [BENCH_DIR=folder] [BENCH_NO_BUILD=1] bench/run.sh [--large] [name ...]
#
# BENCH_DIR names the folder of benchmark programs (default build/bench); BENCH_NO_BUILD=1 runs
# what is there without building first. The companies the benchmarks read (10,000 and 100,000
# documents, each as a long history and as five busy years) are made at the first run and kept
# in build/bench-data (or $MORVANE_BENCH_DIR). --large adds the companies of 1,000,000 documents
# to the start-up and main window benchmarks; making them the first time takes a few minutes and
# about 1 GB of disk each. Every figure with a target is printed with "met" or "MISSED"; the
# misses are listed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--large" ]; then
  export MORVANE_BENCH_1M=1
  shift
fi
bench_dir=${BENCH_DIR:-build/bench}
[ "${BENCH_NO_BUILD:-0}" = 1 ] || scripts/build.sh
if [ $# -gt 0 ]; then
  benches=()
  for name in "$@"; do benches+=("$bench_dir/$name"); done
else
  shopt -s nullglob
  benches=("$bench_dir"/*)
fi
ran=0
failed=()
missed=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for b in "${benches[@]}"; do
  # Only the benchmark programs: build/bench also holds CMake's own folders and files and the
  # benchmarks' helper programs (build/bench/helpers).
  if [ ! -f "$b" ] || [ ! -x "$b" ]; then
    [ $# -gt 0 ] && failed+=("$(basename "$b") (no such benchmark)")
    continue
  fi
  echo "== $(basename "$b")"
  if "$b" | tee "$log"; then
    ran=$((ran + 1))
  else
    failed+=("$(basename "$b")")
  fi
  # Every figure with a target says "met" or "MISSED" beside its baseline; the misses are
  # gathered at the end.
  while IFS= read -r line; do missed+=("$(basename "$b"): $line"); done < <(grep MISSED "$log" || true)
done
echo "ran $ran benchmarks"
if [ ${#missed[@]} -gt 0 ]; then
  echo "targets MISSED:"
  printf '  %s\n' "${missed[@]}"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
if [ "$ran" -eq 0 ]; then
  echo "no benchmark found in $bench_dir"
  exit 1
fi
