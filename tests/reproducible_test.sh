#!/usr/bin/env bash
# The assets are the same, byte for byte, when made again from the same
# commit: scripts/package.sh runs a second time from another clone, in
# another folder, minutes later, under another umask and with another
# cache folder, and every file of dist/ (SHA256SUMS included) must match
# the first. Where diffoscope is installed, it shows what differs. Run by
# hand after scripts/package.sh: the .debs and the zip still differ
# (docs/portable.md), so ./test.sh leaves it out until they do not.
#
# The libraries (scripts/static_libs.sh) and the Debian roots are reused
# through links from the second cache folder: rebuilding them would take
# half an hour. Their path still differs, and is what the compiler sees.
# That the libraries themselves come out the same from another cache
# folder was shown by building them twice (docs/portable.md).
#
# It needs the sources as committed: with changes in the working tree, a
# clone would build something else, and the test is skipped (status 77).
set -euo pipefail
cd "$(dirname "$0")/.."
sources=$PWD

if [ ! -f dist/SHA256SUMS ]; then
  echo "FAIL: dist/SHA256SUMS is missing: scripts/package.sh makes the assets first" >&2
  exit 1
fi
if [ -n "$(git status --porcelain 2>&1)" ]; then
  echo "SKIP: the working tree differs from its last commit, which a clone would build" >&2
  exit 77
fi

cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell
work=$(mktemp -d /tmp/ditwell-again-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cache/ditwell"
for kept in "$cache"/*-libs "$cache/roots"; do
  [ -e "$kept" ] && ln -s "$kept" "$work/cache/ditwell/$(basename "$kept")"
done

(
  umask 077
  git clone -q --no-local "$sources" "$work/clone"
  cd "$work/clone"
  XDG_CACHE_HOME=$work/cache scripts/package.sh
) >"$work/package.log" 2>&1 || {
  echo "FAIL: scripts/package.sh failed in the second clone; its output:" >&2
  sed 's/^/  /' "$work/package.log" >&2
  exit 1
}

status=0
while read -r _ name; do
  if ! cmp -s "dist/$name" "$work/clone/dist/$name"; then
    echo "FAIL: dist/$name differs when made again from the same commit" >&2
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "dist/$name" "$work/clone/dist/$name" 2>&1 | head -n 60 | sed 's/^/  /' >&2 || true
    fi
    status=1
  fi
done <dist/SHA256SUMS
if ! cmp -s dist/SHA256SUMS "$work/clone/dist/SHA256SUMS"; then
  echo "FAIL: dist/SHA256SUMS differs when made again from the same commit" >&2
  status=1
fi
[ "$status" -ne 0 ] || echo "PASS: the $(wc -l <dist/SHA256SUMS) assets and SHA256SUMS are the same when made again"
exit "$status"
