#!/usr/bin/env bash
# Runs the guides' first programs against the emulators as they come, as the guides tell:
# each emulator on a pseudo-terminal, its device named by COM<n>_DEVICE, each program in a
# working folder of its own (the libraries write their logs there).
#   run_examples.sh BIN_DIR EXAMPLES_DIR
set -uo pipefail
bin=$(cd "${1:?usage: run_examples.sh BIN_DIR EXAMPLES_DIR}" && pwd) || exit 1
examples=$(cd "${2:?usage: run_examples.sh BIN_DIR EXAMPLES_DIR}" && pwd) || exit 1
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

# Starts an emulator and prints the first line it writes (its device).
start() {
  local name=$1
  shift
  "$@" > "$work/$name.out" 2> "$work/$name.err" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/$name.out" ] && { head -n 1 "$work/$name.out"; return 0; }
    sleep 0.05
  done
  echo "FAIL $name printed no device" >&2
  return 1
}

# Runs one program in its own folder; its output must hold `expected`.
run() {
  local program=$1 expected=$2
  shift 2
  mkdir -p "$work/$program"
  if ! out=$(cd "$work/$program" && env "$@" "$examples/$program" 2>&1); then
    echo "FAIL $program: $out"
    failures=$((failures + 1))
  elif ! grep -qF "$expected" <<<"$out"; then
    echo "FAIL $program: no \"$expected\" in: $out"
    failures=$((failures + 1))
  else
    echo "ok $program"; sed "s/^/    /" <<<"$out"
  fi
}

register=$(start register "$bin/emu-serial-register" --pty --state "$work/register-state") || exit 1
run ecr_first_program "Receipt printed." COM1_DEVICE="$register"
grep -qF "Chlieb" "$work/register-state/journal.txt" 2>/dev/null ||
  { echo "FAIL the sale is not in the register's journal"; failures=$((failures + 1)); }

silent=$(start silent "$bin/emu-serial-register" --pty --model 1 --silent-jobs 1000) || exit 1
run ecr_cancel "cancelled by the user" COM1_DEVICE="$silent"

terminal=$(start terminal "$bin/emu-pos-terminal" --pty) || exit 1
run pos_first_program "Departments written and read back." COM2_DEVICE="$terminal"

exit $((failures > 0))
