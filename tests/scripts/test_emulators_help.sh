#!/usr/bin/env bash
# Every emulator answers --help as a command-line program does: its usage on stdout, exit 0;
# an unknown option still fails with the usage on stderr.
set -uo pipefail
bin_dir=${1:?usage: test_emulators_help.sh BIN_DIR}
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
found=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for emu in "$bin_dir"/emu-*; do
  [ -x "$emu" ] || continue
  found=$((found + 1))
  name=$(basename "$emu")
  for option in --help -h; do
    out=$("$emu" "$option" 2>"$err"); rc=$?
    [ "$rc" -eq 0 ] || fail "$name $option exits $rc"
    grep -q "usage: $name" <<<"$out" || fail "$name $option prints no usage on stdout"
    grep -qi "unknown" <<<"$out$(cat "$err")" && fail "$name $option is called unknown"
  done
  out=$("$emu" --no-such-option 2>&1 >/dev/null); rc=$?
  [ "$rc" -ne 0 ] || fail "$name accepts an unknown option"
  grep -q "usage: $name" <<<"$out" || fail "$name prints no usage on stderr for an unknown option"
done
[ "$found" -ge 5 ] || fail "only $found emulators found in $bin_dir"
[ "$failures" -eq 0 ] && echo "all $found emulators answer --help"
exit $((failures > 0))
