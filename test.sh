#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once as
# shipped (warnings as errors), with every other build of scripts/builds.tsv
# beside it (the portable Linux programs, another machine's under qemu's
# user-mode emulation, the Windows one under Wine), and once under
# AddressSanitizer and UndefinedBehaviorSanitizer with clang, which also
# fuzzes the conversion. Then what a user installs is made and tried.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install.sh test
# shellcheck source=scripts/builds.sh
source scripts/builds.sh

# The audio tests start PulseAudio and PipeWire daemons and recorders of
# their own and list each one here; none may outlive the tests.
server_pids=$(mktemp)
logs=$(mktemp -d)
background=()
trap 'rm -rf "$server_pids" "$logs"; kill "${background[@]}" 2>/dev/null || true' EXIT
export DITWELL_SERVER_PIDS=$server_pids

# ctest, then a look by process id at every server and recorder it started.
run_tests() {
  local status=0 pid program
  ctest --test-dir "$1" --output-on-failure -j"$jobs" || status=$?
  while read -r pid program; do
    # ps shows at most 15 characters of a program's name.
    if [[ $(ps -o comm= -p "$pid" 2>/dev/null) == "${program:0:15}" ]]; then
      echo "test.sh: $program (pid $pid) outlived the tests in $1; stopping it" >&2
      kill "$pid" 2>/dev/null || true
      status=1
    fi
  done <"$server_pids"
  : >"$server_pids"
  return "$status"
}

jobs=$(nproc)
# The minimal Debian roots the packages are tried in take minutes each to
# make the first time, mostly waiting for the mirror and the disk: they are
# made in the background while the trees build, and found in their cache
# (each behind its lock) by tests/package_test.sh.
(for suite in bullseye bookworm trixie sid; do
  scripts/debian_root.sh --package-test "$suite" >/dev/null 2>&1 || true
done) &
roots=$!
background+=("$roots")

# Other machines' portable programs, cross-built in Debian 11 roots, and
# what runs them here (scripts/runner.sh): each with its libraries and the
# root its emulator reads, made the first time, then found in their caches,
# in the background while this machine's programs build.
declare -A cross_builds=()
for name in $(build_names portable); do
  build_settings "$name"
  [ -n "$cross" ] || continue
  { scripts/portable.sh "$name" && scripts/runner.sh "$name" >"$logs/$name.runner"; } >"$logs/$name.log" 2>&1 &
  cross_builds[$name]=$!
  background+=("$!")
done

# The Windows program: its libraries, built from Debian's sources once and
# then found in a cache outside the clone, and ditwell.exe.
windows_libs=$(scripts/static_libs.sh windows | tail -n 1)
cmake --preset windows -DDITWELL_WINDOWS_LIBS="$windows_libs"
cmake --build build-windows -j"$jobs" --target ditwell
# This machine's portable programs, built against the same libraries in a
# Debian 11 root, made once and cached like them.
for name in $(build_names portable); do
  [ -z "${cross_builds[$name]:-}" ] || continue
  scripts/portable.sh "$name" | tail -n 1
done
runners=()
for name in "${!cross_builds[@]}"; do
  if ! wait "${cross_builds[$name]}"; then
    cat "$logs/$name.log" >&2
    exit 1
  fi
  runners+=("-DDITWELL_RUNNER_$name=$(paste -sd ';' "$logs/$name.runner")")
done

cmake --preset developer -DDITWELL_WERROR=ON -DDITWELL_TESTS=ON -DDITWELL_BENCH=ON "${runners[@]}"
cmake --build build -j"$jobs"
run_tests build

cmake --preset sanitizer
cmake --build build-san -j"$jobs"
run_tests build-san

# What a user installs: the Debian packages, the tarballs and the Windows
# zip, made into dist/, then installed, run and removed as a user would.
scripts/package.sh
wait "$roots" || true
tests/package_test.sh
