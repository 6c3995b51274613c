#!/usr/bin/env bash
# Builds the Release tree build-bench, ditwell.exe in build-windows and the
# portable Linux program of this machine, as the packages carry them, and
# runs every benchmark
# built there: the conversion alone, the whole program as a child process,
# and the sound onset benchmark when it is built (it starts its own
# PulseAudio server); the Windows build under Wine and the portable one
# where a benchmark measures them.
# Arguments go to every benchmark, e.g. --benchmark_format=json, or
# --benchmark_filter=Startup to run a part.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh bench

# Release, because the figures are meant to be what a user's build does;
# warnings are errors here as in every other tree. The Windows build is
# measured under Wine beside the native one, and so is this machine's
# portable program; no emulated program is measured.
# shellcheck source=builds.sh
source scripts/builds.sh
windows_libs=$(scripts/static_libs.sh windows | tail -n 1)
cmake --preset windows -DDITWELL_WINDOWS_LIBS="$windows_libs" --log-level=WARNING
cmake --build build-windows -j2 --target ditwell
for name in $(build_names portable); do
  build_settings "$name"
  [ -n "$cross" ] || scripts/portable.sh "$name" >/dev/null
done
cmake -S . -B build-bench -G Ninja -DDITWELL_WERROR=ON -DCMAKE_BUILD_TYPE=Release --log-level=WARNING \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$PWD/scripts/ccache.sh"
cmake --build build-bench -j2

status=0
ran=0
for bench in build-bench/bench/*_bench; do
  [[ -f $bench && -x $bench ]] || continue
  ran=$((ran + 1))
  echo
  echo "=== ${bench##*/}"
  # One failing benchmark should not hide the figures of the others.
  if ! "$bench" "$@"; then
    echo "${bench##*/} failed" >&2
    status=1
  fi
done
if ((ran == 0)); then
  echo "no benchmarks in build-bench/bench: is DITWELL_BENCH off?" >&2
  exit 1
fi
exit "$status"
