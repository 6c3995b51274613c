#!/usr/bin/env bash
# The Wine prefix in which the tests run the Windows build, with a server of
# its own for the whole run.
#
#   wine_prefix.sh setup PREFIX     makes the prefix, starts its server
#   wine_prefix.sh cleanup PREFIX   stops that server, removes the prefix and
#                                   the server's folder in /tmp
set -euo pipefail

# shellcheck source=wine.sh
source "$(dirname "$0")/wine.sh"
have_wine
use_wine_prefix "$2"

case $1 in
setup)
  # A prefix left over from a run that was cut short goes first. One server
  # serves every test of this run, until cleanup stops it. A first start
  # that failed within a second (seen once here, Wine saying nothing of
  # why) is made again from nothing.
  for attempt in 1 2; do
    remove_wine_prefix
    mkdir -p "$WINEPREFIX"
    "$wineserver" --persistent </dev/null >/dev/null 2>&1 || true
    make_wine_prefix && exit 0
    echo "wine_prefix.sh: making the prefix failed (attempt $attempt)" >&2
  done
  exit 1
  ;;
cleanup)
  remove_wine_prefix
  ;;
*)
  echo "usage: $0 setup|cleanup PREFIX" >&2
  exit 2
  ;;
esac
