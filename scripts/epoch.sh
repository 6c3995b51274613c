#!/usr/bin/env bash
# The time the packages give every file they hold, so that the same commit
# packs the same bytes whenever and wherever it is built: SOURCE_DATE_EPOCH
# when set, else the time of the sources' last commit.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "$SOURCE_DATE_EPOCH"
elif ! git log -1 --format=%ct 2>/dev/null; then
  echo "epoch.sh: no SOURCE_DATE_EPOCH and no commit to take the time from: set it" >&2
  exit 1
fi
