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
  # A prefix left over from a run that was cut short goes first.
  remove_wine_prefix
  mkdir -p "$WINEPREFIX"
  # One server for every test of this run, until cleanup stops it.
  "$wineserver" --persistent </dev/null >/dev/null 2>&1
  make_wine_prefix
  ;;
cleanup)
  remove_wine_prefix
  ;;
*)
  echo "usage: $0 setup|cleanup PREFIX" >&2
  exit 2
  ;;
esac
