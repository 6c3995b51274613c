#!/usr/bin/env bash
# The Wine prefix in which the tests run the Windows build, with a server of
# its own for the whole run.
#
#   wine_prefix.sh setup PREFIX     makes the prefix (Wine's null display
#                                   driver, PulseAudio for sound), starts its server
#   wine_prefix.sh cleanup PREFIX   stops that server, removes the prefix and
#                                   the server's folder in /tmp
#
# A missing Wine is a failure: scripts/install.sh test installs it.
set -euo pipefail

action=$1
prefix=$2

# As the tests run the programs: no display, no messages of Wine's own, no
# offer to install Mono or Gecko, the server's folder in /tmp.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY TMPDIR

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "FAIL: Wine is missing ($wine); install the wine64 package" >&2
  exit 1
fi

# Stops this prefix's server, and no other, then removes what it leaves:
# Debian's Wine keeps the server's socket in /tmp/wine-XXXXXX, named in the
# prefix's file "wineserver", and leaves that folder behind when it stops.
remove_prefix() {
  [ -d "$prefix" ] || return 0
  "$wineserver" --kill 2>/dev/null || true
  "$wineserver" --wait 2>/dev/null || true
  local folder
  folder=$(cat "$prefix/wineserver" 2>/dev/null || true)
  if [[ $folder =~ ^wine-[A-Za-z0-9]{6}$ ]]; then
    rm -rf "/tmp/$folder"
  fi
  rm -rf "$prefix"
}

case $action in
setup)
  # A prefix left over from a run that was cut short goes first.
  remove_prefix
  mkdir -p "$prefix"
  # One server for every test of this run, until cleanup stops it; the
  # first start builds the prefix (about 10 s).
  "$wineserver" --persistent </dev/null >/dev/null 2>&1
  "$wine" wineboot --init >/dev/null 2>&1 || { echo "FAIL: wineboot failed" >&2; exit 1; }
  # Without a display driver that answers at once, sound waited up to 10 s
  # to start; and sound goes to PulseAudio alone, as the sound tests' server.
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 &&
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1 ||
    { echo "FAIL: could not set Wine's drivers" >&2; exit 1; }
  ;;
cleanup)
  remove_prefix
  ;;
*)
  echo "usage: $0 setup|cleanup PREFIX" >&2
  exit 2
  ;;
esac
