#!/usr/bin/env bash
# The fuzz target list CI builds and runs from (.ci/fuzz-list): a missing, empty or nameless
# list stops CI with a message instead of building and running nothing; a list gives each
# name once. And the list this build's configuration wrote names only fuzz programs it built,
# and every one it built since, so CI fuzzes every target.
set -uo pipefail
source_dir=${1:?usage: test_ci_fuzz_list.sh SOURCE_DIR BINARY_DIR}
binary_dir=${2:?usage: test_ci_fuzz_list.sh SOURCE_DIR BINARY_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

: > "$work/empty.txt"
printf '\n  \n' > "$work/blank.txt"
for list in "$work/missing.txt" "$work/empty.txt" "$work/blank.txt"; do
  if out=$("$source_dir/.ci/fuzz-list" "$list" 2>&1); then
    fail "$(basename "$list") was accepted: $out"
  elif ! grep -qF "no fuzz targets: $list is missing or empty" <<<"$out"; then
    fail "$(basename "$list"): message \"$out\""
  fi
done
printf 'fuzz_b /corpus/b\nfuzz_a -\nfuzz_b /corpus/b\n' > "$work/list.txt"
out=$("$source_dir/.ci/fuzz-list" "$work/list.txt") || fail "a good list was refused"
[ "$out" = $'fuzz_a\nfuzz_b' ] || fail "names \"$out\""

# A program older than the list may be left from a target since removed (the configuration
# rewrites the list each time); one built since must be listed.
list="$binary_dir/fuzz-targets.txt"
listed=$("$source_dir/.ci/fuzz-list" "$list") || fail "this build's list was refused"
for name in $listed; do
  [ -x "$binary_dir/fuzz/$name" ] || fail "$name is listed but was not built"
done
built_since=$(find "$binary_dir/fuzz" -maxdepth 1 -type f -perm -u+x -newer "$list" -printf '%f\n' 2>/dev/null)
for name in $built_since; do
  grep -qx -- "$name" <<<"$listed" || fail "$name was built but is not in $list"
done

[ "$failures" -eq 0 ] && echo ".ci/fuzz-list: all cases passed"
exit $((failures > 0))
