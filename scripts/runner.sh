#!/usr/bin/env bash
# What runs a build's program on this machine, one word a line, before the
# program's own path (scripts/builds.tsv):
#   scripts/runner.sh BUILD
# nothing for a program of this machine; qemu's user-mode emulator with its
# options and -L, the root whose C library and sound libraries the program
# reads, for another machine's (made, or found in their caches, first);
# "wine" for the Windows one, whose prefix the tests make.
set -euo pipefail
scripts=$(dirname "$(readlink -f "$0")")
# shellcheck source=debian_root.sh
source "$scripts/debian_root.sh"
# shellcheck source=emulator.sh
source "$scripts/emulator.sh"
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build_settings "$1"
if [ "$emulator" = wine ]; then
  echo wine
elif [ -n "$cross" ]; then
  read -r -a words <<<"$emulator"
  qemu=$(emulator_path "${words[0]}")
  root=$(make_emulation_root)
  printf '%s\n' "$qemu" "${words[@]:1}" -L "$root"
fi
