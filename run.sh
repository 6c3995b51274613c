#!/usr/bin/env bash
# Installs what is missing, builds ditwell and starts it where assets/ lies.
# Its own messages go to standard error, leaving standard output to ditwell.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install.sh build >&2

# The build's full output goes to a log; the screen shows its progress lines.
mkdir -p build
log=build/build.log
: >"$log"
# shellcheck source=scripts/failed.sh
source scripts/failed.sh
# Configures a new build folder, or one whose CMake files changed since it
# was last configured here; the build notices changed sources by itself.
configured=build/configured-by-run.sh
if [ ! -f build/CMakeCache.txt ] || [ ! -f "$configured" ] ||
  [ -n "$(find . \( -path './build*' -o -path ./.git \) -prune -o \
    \( -name CMakeLists.txt -o -name '*.cmake' \) -newer "$configured" -print -quit)" ]; then
  echo "Configuring the build (log: $log)..." >&2
  # The developer preset (CMakePresets.json): Ninja, which tells quickly
  # that a build is up to date, and ccache.
  cmake --preset developer >>"$log" 2>&1 || failed "configuring"
  touch "$configured"
fi
echo "Building ditwell..." >&2
if ! cmake --build build --target ditwell -j"$(nproc)" 2>&1 | tee -a "$log" |
  { grep --line-buffered -E '^\[ *[0-9]+(%|/[0-9]+)\]' >&2 || true; }; then
  failed "building"
fi
exec build/ditwell
