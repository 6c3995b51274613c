#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once as
# shipped (warnings as errors), with the portable Linux builds (x86-64, and
# aarch64 under qemu's emulation) and the Windows build under Wine beside
# it, and once under AddressSanitizer and UndefinedBehaviorSanitizer with
# clang, which also fuzzes the conversion.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install.sh test

# The audio tests start PulseAudio and PipeWire daemons and recorders of
# their own and list each one here; none may outlive the tests.
server_pids=$(mktemp)
trap 'rm -f "$server_pids"' EXIT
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
# The aarch64 program, and the arm64 C library and sound libraries it runs
# with under qemu: the packages of an arm64 root of the Debian release this
# machine runs (12), unpacked, with the ALSA plugins the machine has too,
# so that the libraries answer the tests as the machine's own do. Its build root, libraries and that root take
# minutes the first time, mostly waiting for the mirror, then are found in
# their caches. They are made in the background while the Windows and
# x86-64 programs build; the two folders are the last lines of its output.
aarch64_log=$(mktemp)
{ scripts/portable.sh linux-aarch64 &&
  scripts/debian_root.sh --arch arm64 --unpacked bookworm libpulse0 libasound2 libasound2-plugins libpipewire-0.3-0; } \
  >"$aarch64_log" 2>"$aarch64_log.err" &
aarch64=$!
# The minimal Debian roots the packages are tried in take minutes each to
# make the first time, mostly waiting for the mirror and the disk (the
# arm64 ones finish under emulation): they are made in the background while
# the trees build, and found in their cache (each behind its lock) by
# tests/package_test.sh.
# The arm64 ones, which spend their time under emulation rather than
# waiting, are made beside them.
(for suite in bullseye bookworm trixie sid; do scripts/debian_root.sh "$suite" >/dev/null 2>&1 || true; done) &
roots=$!
(for suite in bullseye trixie; do scripts/debian_root.sh --arch arm64 "$suite" >/dev/null 2>&1 || true; done) &
arm64_roots=$!
trap 'rm -f "$server_pids" "$aarch64_log" "$aarch64_log.err"; kill "$roots" "$arm64_roots" "$aarch64" 2>/dev/null || true' EXIT
# The same generator as ./run.sh, which shares the build folder.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
# The Windows build first: its libraries, built from Debian's sources once
# and then found in a cache outside the clone, and ditwell.exe, which the
# gcc tree's tests also run, under Wine.
windows_libs=$(scripts/windows_libs.sh | tail -n 1)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DDITWELL_WINDOWS_LIBS="$windows_libs" -DDITWELL_WERROR=ON
cmake --build build-windows -j"$jobs" --target ditwell
# The portable Linux program the packages carry, built against the same
# libraries in a Debian 11 root, made once and cached like them.
portable=$(scripts/portable.sh linux-x86_64 | tail -n 1)
if ! wait "$aarch64"; then
  cat "$aarch64_log" "$aarch64_log.err" >&2
  exit 1
fi
aarch64_exe=$(tail -n 2 "$aarch64_log" | head -n 1)
aarch64_sysroot=$(tail -n 1 "$aarch64_log")
qemu_aarch64=$(scripts/emulator.sh aarch64 | tail -n 1)

cmake -S . -B build -DDITWELL_WERROR=ON -DDITWELL_TESTS=ON -DDITWELL_BENCH=ON \
  -DDITWELL_WINDOWS_EXE="$PWD/build-windows/ditwell.exe" -DDITWELL_PORTABLE_EXE="$portable" \
  -DDITWELL_AARCH64_EXE="$aarch64_exe" -DDITWELL_AARCH64_SYSROOT="$aarch64_sysroot" \
  -DDITWELL_AARCH64_QEMU="$qemu_aarch64"
cmake --build build -j"$jobs"
run_tests build

cmake -S . -B build-san -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DDITWELL_WERROR=ON -DDITWELL_SANITIZE=ON -DDITWELL_TESTS=ON -DDITWELL_BENCH=OFF
cmake --build build-san -j"$jobs"
run_tests build-san

# What a user installs: the Debian packages, the tarballs and the Windows
# zip, made into dist/, then installed, run and removed as a user would.
scripts/package.sh
wait "$roots" "$arm64_roots" || true
tests/package_test.sh
