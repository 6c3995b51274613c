#!/usr/bin/env bash
# A portable Linux program (x86-64 or aarch64) needs nothing of a system
# but glibc 2.17 or later, the figure the README and the package's Depends
# give: no shared library beyond glibc's own, and no symbol version newer
# than 2.17 (built against Debian 11's 2.31, the few functions whose
# version is newer are bound to their first ones: cmake/glibc_floor.cmake);
# nor a C++ run-time newer than Debian 11's, should one be linked shared.
# Its sound libraries it loads itself, when they are there.
#   tests/portable_binary_test.sh PROGRAM
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=shell_checks.sh
source tests/shell_checks.sh
program=$1
if [ ! -e "$program" ]; then
  echo "portable_binary_test: $program is not built (test.sh builds it); skipped"
  exit 77
fi
# The oldest glibc the program runs on.
glibc_floor=2.17

# glibc's own libraries, and its loader of whichever machine.
glibc_libraries=" libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 "
while read -r library; do
  [[ $glibc_libraries == *" $library "* || $library == ld-linux*.so.* ]] ||
    fail "$program needs $library, which is not glibc's"
done < <(readelf -d -W "$program" | sed -n 's/.*(NEEDED).*Shared library: \[\(.*\)\]/\1/p')

# SDL's sound drivers and D-Bus (for RTKit) load their libraries when the
# program starts, by these names; a driver SDL left out or linked directly
# would miss here.
names=$(strings "$program")
for library in libpulse-simple.so.0 libpipewire-0.3.so.0 libasound.so.2 libdbus-1.so.3; do
  grep -qx "$library" <<<"$names" || fail "$program does not load $library at run time"
done

# The newest version of each kind the program's symbols ask for.
newest() {
  readelf --dyn-syms -W "$program" | { grep -o "@$1_[0-9.]*" || true; } | sed "s/@$1_//" | sort -V | tail -n 1
}
at_most() {  # KIND LIMIT
  local found
  found=$(newest "$1")
  if [ -n "$found" ] && [ "$(printf '%s\n%s\n' "$found" "$2" | sort -V | tail -n 1)" != "$2" ]; then
    fail "$program asks for $1_$found, newer than $1_$2"
  fi
  echo "portable_binary_test: newest $1 symbol: ${found:-none} (at most $2)"
}
at_most GLIBC "$glibc_floor"
at_most GLIBCXX 3.4.28
at_most CXXABI 1.3.12
at_most GCC 10.0

# The package built beside the program (scripts/portable.sh) depends on
# that glibc, as dpkg-shlibdeps finds from the symbols.
packages=$(dirname "$program")/packages
debs=("$packages"/ditwell_*.deb)
if [ -e "${debs[0]}" ]; then
  for deb in "${debs[@]}"; do
    depends=$(dpkg-deb -f "$deb" Depends)
    [ "$depends" = "libc6 (>= $glibc_floor)" ] || fail "$deb depends on $depends, not on libc6 (>= $glibc_floor)"
  done
else
  echo "portable_binary_test: no package in $packages, its Depends unchecked"
fi

# The documents give users the same figure, wherever they name one.
for document in README.md packaging/README-linux.txt.in docs/portable.md; do
  figures=$(tr -s ' \n' '  ' <"$document" | grep -o 'glibc [0-9.]*[0-9] or later' | sort -u | paste -sd ';' -)
  [ "$figures" = "glibc $glibc_floor or later" ] ||
    fail "$document says ${figures:-nothing of glibc}, not glibc $glibc_floor or later alone"
done

if [ "$failures" -gt 0 ]; then
  echo "portable_binary_test: $failures check(s) failed" >&2
  exit 1
fi
echo "portable_binary_test: all checks passed"
