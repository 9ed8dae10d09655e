#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed tree as an integrator meets it:
# the versioned libraries and their links, the headers, the private folder with the platform
# layer, the link libraries and the component, the emulators, and pkg-config files. A first
# program is built against the pc file alone and run against the installed emulator; every
# installed binary finds its libraries through its own RPATH, none in the build tree.
set -uo pipefail
source_dir=${1:?usage: test_install.sh SOURCE_DIR BINARY_DIR}
binary_dir=${2:?usage: test_install.sh SOURCE_DIR BINARY_DIR}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

prefix="$work/prefix"
cmake --install "$binary_dir" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
libdir=$(cd "$(dirname "$(find "$prefix" -name libecr.so.1 -print -quit)")" && pwd)
[ -n "$libdir" ] || { echo "FAIL no libecr.so.1 installed"; exit 1; }

for file in include/ecr.h include/pos.h include/host_window.h bin/emu-serial-register bin/emu-pos-terminal \
            bin/emu-session-register bin/emu-component-register bin/emu-modem; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for file in libecr.so libecr.so.1 libpos.so libpos.so.1 pkgconfig/ecr.pc pkgconfig/pos.pc \
            morvane/libplatform.so morvane/libvarlek.so morvane/libquintrel.so \
            morvane/components/kelvox.so morvane/components/registry.txt; do
  [ -e "$libdir/$file" ] || fail "$file is not installed in $libdir"
done
for library in ecr pos; do
  soname=$(readelf -d "$libdir/lib$library.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [ "$soname" = "lib$library.so.1" ] || fail "lib$library.so has the soname \"$soname\""
done

# Every installed binary resolves every library of ours inside the prefix.
for binary in "$libdir"/lib*.so.1 "$libdir"/morvane/*.so "$libdir"/morvane/components/*.so "$prefix"/bin/emu-*; do
  resolved=$(env -u LD_LIBRARY_PATH ldd "$binary" 2>&1)
  grep -q "not found" <<<"$resolved" && fail "$(basename "$binary"): $(grep "not found" <<<"$resolved")"
  grep -qF "$binary_dir/" <<<"$resolved" && fail "$(basename "$binary") loads from the build tree"
done

# A first program built against the pc file alone, run against the installed emulator.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
for library in ecr pos; do
  pkg-config --exists "$library" || fail "pkg-config does not find $library"
done
if ! cc -std=c99 -pedantic -Wall -Werror "$source_dir/docs/examples/ecr_first_program.c" \
     $(pkg-config --cflags --libs ecr) -o "$work/ecr_first_program" 2> "$work/cc.log"; then
  fail "the ECR example does not build against ecr.pc: $(cat "$work/cc.log")"
fi
if ! cc -std=c99 -pedantic -Wall -Werror "$source_dir/docs/examples/pos_first_program.c" \
     $(pkg-config --cflags --libs pos) -o "$work/pos_first_program" 2> "$work/cc.log"; then
  fail "the POS example does not build against pos.pc: $(cat "$work/cc.log")"
fi
if [ -x "$work/ecr_first_program" ]; then
  "$prefix/bin/emu-serial-register" --pty > "$work/register.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/register.out" ] && break; sleep 0.05; done
  device=$(head -n 1 "$work/register.out")
  mkdir -p "$work/run"
  # A program in a prefix of its own finds the public library by LD_LIBRARY_PATH, as any
  # program does; what the library needs it finds itself.
  if ! out=$(cd "$work/run" && COM1_DEVICE="$device" LD_LIBRARY_PATH="$libdir" "$work/ecr_first_program" 2>&1); then
    fail "the installed example did not run: $out"
  fi
fi

exit $((failures > 0))
