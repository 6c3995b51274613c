#!/usr/bin/env bash
# qemu's user-mode emulator for another machine, which runs that machine's
# programs on this one when called with them:
#   scripts/emulator.sh EMULATOR     (qemu-aarch64) prints its path last
# It comes from Debian's qemu-user-static, of the version the machine's apt
# offers, unpacked into a cache outside the clone rather than installed:
# installed, that package has systemd register qemu for every foreign
# machine with the kernel, machine-wide. Here the emulator is only ever
# named on the command line, and the machine's binfmt_misc settings are
# left as they are. Sourced, it gives emulator_path.

emulator_cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell/qemu

emulator_path() {  # EMULATOR
  local version folder
  version=$(apt-cache policy qemu-user-static 2>/dev/null | sed -n 's/^  Candidate: //p')
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "emulator: apt offers no qemu-user-static; run apt-get update" >&2
    return 1
  fi
  folder=$emulator_cache/${version//:/_}
  mkdir -p "$emulator_cache"
  (
    exec 7>"$folder.lock"
    flock 7
    [ -e "$folder/.complete" ] && exit 0
    rm -rf "$folder" "$folder.download"
    mkdir -p "$folder.download"
    cd "$folder.download" &&
      apt-get download -q -o APT::Sandbox::User=root "qemu-user-static=$version" >/dev/null 2>&1 &&
      dpkg-deb -x qemu-user-static_*.deb "$folder" ||
      { echo "emulator: could not fetch and unpack qemu-user-static $version" >&2; exit 1; }
    cd / && rm -rf "$folder.download"
    touch "$folder/.complete"
  ) || return 1
  [ -x "$folder/usr/bin/$1-static" ] || { echo "emulator: qemu-user-static has no $1" >&2; return 1; }
  echo "$folder/usr/bin/$1-static"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -eq 1 ] || { echo "usage: $0 EMULATOR" >&2; exit 2; }
  emulator_path "$1"
fi
