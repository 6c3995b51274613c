#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once as
# shipped (warnings as errors), with every other build of scripts/builds.tsv
# beside it (the portable Linux programs, another machine's under qemu's
# user-mode emulation, the Windows one under Wine), and once under
# AddressSanitizer and UndefinedBehaviorSanitizer with clang, which also
# fuzzes the conversion. Then what a user installs is made and tried.
set -euo pipefail
cd "$(dirname "$0")"
# What the programs' builds need first; what only the tests need is
# installed while those build.
scripts/install.sh package
# shellcheck source=scripts/builds.sh
source scripts/builds.sh
who=test.sh
# shellcheck source=scripts/failed.sh
source scripts/failed.sh
# Where the time goes, for whoever reads a run's log.
phase() { say "$* ($SECONDS s so far)"; }

# The audio tests start PulseAudio and PipeWire daemons and recorders of
# their own and list each one here; none may outlive the tests.
server_pids=$(mktemp)
logs=$(mktemp -d)
export DITWELL_SERVER_PIDS=$server_pids

# Work started in the background, each piece in a process group of its
# own (job control, for that moment), so that it ends whole, with
# everything it started, should this script end first. Not in a session of
# its own: the kernel shares the processors between sessions first, and a
# lowered priority would count only inside its session. A piece waited for
# is forgotten: its group's id may be another's by then.
background=()
in_background() {
  local log=$1
  shift
  set -m
  # Job control no longer gives it an empty input: a background group
  # that read the terminal would be stopped.
  "$@" </dev/null >"$log" 2>&1 &
  set +m
  background+=("$!")
}
wait_background() {
  local pid status=0 left=()
  wait "$1" || status=$?
  for pid in "${background[@]}"; do [ "$pid" = "$1" ] || left+=("$pid"); done
  background=("${left[@]}")
  return "$status"
}
stop_background() {
  local pid
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap 'stop_background; rm -rf "$server_pids" "$logs"' EXIT

# ctest, then a look by process id at every server and recorder it started.
# ctest starts the longest tests first when it knows their times from the
# last run, which a clean clone does not: they are kept beside the caches.
run_tests() {
  local status=0 pid program costs=$cache/ctest-costs/$1.txt
  phase "running the tests in $1"
  mkdir -p "$1/Testing/Temporary" "$(dirname "$costs")"
  [ ! -f "$costs" ] || cp "$costs" "$1/Testing/Temporary/CTestCostData.txt"
  ctest --test-dir "$1" --output-on-failure -j"$jobs" || status=$?
  cp "$1/Testing/Temporary/CTestCostData.txt" "$costs" 2>/dev/null || true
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
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell
# The minimal Debian roots the packages are tried in take minutes each to
# make the first time, mostly waiting for the mirror and the disk: they are
# made in the background at the lowest priority, in what the libraries'
# builds leave of the processors (the packages' test comes last), and
# found in their cache (each behind its lock) by tests/package_test.sh.
in_background /dev/null nice -n 19 bash -c 'for suite in bullseye bookworm trixie sid; do
  scripts/debian_root.sh --package-test "$suite" || true
done'
roots=$!

# The portable Linux programs, built in one Debian 11 root against static
# libraries of their own (another machine's cross-built there), and what
# runs them here (scripts/runner.sh: qemu, and the root it reads, for
# another machine's): made the first time, then found in their caches, in
# the background while the Windows program builds.
declare -A portable_builds=()
for name in $(build_names portable); do
  in_background "$logs/$name.log" bash -c 'scripts/portable.sh "$1" && scripts/runner.sh "$1" >"$2"' \
    portable "$name" "$logs/$name.runner"
  portable_builds[$name]=$!
done

# The Windows program: its libraries, built from Debian's sources once and
# then found in a cache outside the clone, and ditwell.exe.
in_background "$logs/windows.log" bash -c 'libs=$(scripts/static_libs.sh windows | tail -n 1) &&
  cmake --preset windows -DDITWELL_WINDOWS_LIBS="$libs" && cmake --build build-windows -j"$1" --target ditwell' \
  windows "$jobs"
windows_build=$!

phase "installing what the tests need, while the programs build"
scripts/install.sh test
phase "waiting for the Windows program"
if ! wait_background "$windows_build"; then
  cat "$logs/windows.log" >&2
  exit 1
fi
phase "waiting for the portable programs"
runners=()
for name in "${!portable_builds[@]}"; do
  if ! wait_background "${portable_builds[$name]}"; then
    cat "$logs/$name.log" >&2
    exit 1
  fi
  runners+=("-DDITWELL_RUNNER_$name=$(paste -sd ';' "$logs/$name.runner")")
done

# Work that can wait runs beside the tests at the lowest priority, on the
# processors they leave idle: most tests wait for beeps to be heard, and
# those heard through a sound server run one at a time. The timing tests
# hold beside such work as beside any other. First the sanitizer tree's
# build; then what a user installs: the Debian packages, the tarballs and
# the Windows zip, made into dist/, then installed, run and removed as a
# user would, in the roots made above.
in_background "$logs/sanitizer-build.log" nice -n 19 ionice -c 3 -t \
  bash -c 'cmake --preset sanitizer && cmake --build build-san -j"$1"' sanitizer "$jobs"
sanitizer_build=$!
in_background "$logs/packages.log" nice -n 19 ionice -c 3 -t \
  bash -c 'scripts/package.sh && tests/package_test.sh'
packages=$!

# A tree that fails still lets the others run: the run ends with every
# failure shown.
status=0
phase "building the developer tree"
cmake --preset developer -DDITWELL_WERROR=ON -DDITWELL_TESTS=ON -DDITWELL_BENCH=ON "${runners[@]}"
cmake --build build -j"$jobs"
run_tests build || status=1

phase "waiting for the sanitizer tree's build"
if wait_background "$sanitizer_build"; then
  run_tests build-san || status=1
else
  say "the sanitizer tree did not build; its output:"
  cat "$logs/sanitizer-build.log" >&2
  status=1
fi

phase "waiting for the packages and their test"
wait_background "$packages" || status=1
cat "$logs/packages.log"
wait_background "$roots" || true
phase "finished"
exit "$status"
