#!/usr/bin/env bash
# bench/run.sh against a folder of stubs laid out like build/bench: CMake's own folder and
# files beside one benchmark that passes and one that fails. Only the programs run, a failure
# does not stop the others but ends the run with an error, and a named benchmark that is not
# there is reported.
set -uo pipefail
source_dir=${1:?usage: test_bench_run.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$work/bench"
mkdir -p "$bench/CMakeFiles/ok_bench.dir"
touch "$bench/cmake_install.cmake" "$bench/CTestTestfile.cmake"
printf '#!/bin/sh\necho "ok_bench: 42 rows/s"\n' > "$bench/ok_bench"
printf '#!/bin/sh\necho "bad_bench: broken" >&2\nexit 3\n' > "$bench/bad_bench"
chmod +x "$bench/ok_bench" "$bench/bad_bench"

failures=0
# check NAME EXPECTED_STATUS [TEXT ...] [!TEXT ...] -- ARGS...: runs bench/run.sh with ARGS;
# each TEXT must appear in its output, each !TEXT must not.
check() {
  local name=$1 expected=$2
  shift 2
  local wants=()
  while [ "$1" != "--" ]; do wants+=("$1"); shift; done
  shift
  local out status
  out=$(BENCH_DIR="$bench" BENCH_NO_BUILD=1 bash "$source_dir/bench/run.sh" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL $name: status $status, expected $expected"; echo "$out"; failures=$((failures + 1))
  fi
  for want in "${wants[@]}"; do
    if [ "${want:0:1}" = "!" ]; then
      if grep -qF -- "${want:1}" <<<"$out"; then
        echo "FAIL $name: output holds \"${want:1}\""; echo "$out"; failures=$((failures + 1))
      fi
    elif ! grep -qF -- "$want" <<<"$out"; then
      echo "FAIL $name: output lacks \"$want\""; echo "$out"; failures=$((failures + 1))
    fi
  done
}

check "every benchmark" 1 "== ok_bench" "ok_bench: 42 rows/s" "== bad_bench" "ran 1 benchmarks" \
  "failed: bad_bench" "!CMakeFiles" "!cmake_install" --
check "one named" 0 "== ok_bench" "ran 1 benchmarks" "!bad_bench" "!failed" -- ok_bench
check "a missing name" 1 "ran 1 benchmarks" "failed: nope (no such benchmark)" -- ok_bench nope
check "CMake's folder by name" 1 "CMakeFiles (no such benchmark)" -- CMakeFiles
rm "$bench/ok_bench" "$bench/bad_bench"
check "no benchmark at all" 1 "ran 0 benchmarks" "no benchmark found in $bench" --

[ "$failures" -eq 0 ] && echo "bench/run.sh: all cases passed"
exit $((failures > 0))
