#!/usr/bin/env bash
# Installs what is missing, builds ditwell and starts it where assets/ lies.
# Its own messages go to standard error, leaving standard output to ditwell.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install.sh build >&2

# The build's full output goes to a log; the screen shows its progress lines.
mkdir -p build
log=build/build.log
failed() {
  echo "ditwell: $1 failed; the full log is $log. Its end:" >&2
  tail -n 25 "$log" | sed 's/^/  /' >&2
  exit 1
}
echo "Configuring the build (log: $log)..." >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 || failed "configuring"
echo "Building ditwell..." >&2
if ! cmake --build build --target ditwell -j"$(nproc)" 2>&1 | tee -a "$log" |
  { grep --line-buffered -E '^\[ *[0-9]+(%|/[0-9]+)\]' >&2 || true; }; then
  failed "building"
fi
exec build/ditwell
