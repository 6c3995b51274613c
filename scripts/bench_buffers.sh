#!/usr/bin/env bash
# Compares mixing buffer sizes through a private PulseAudio daemon: idle CPU
# at the prompt, the first beep's latency after the rule, and the onsets
# over the 100-sign line (where stalls of the stream show). Each size is a
# Release build of its own, build-bench-buffer-N, with the program's buffer
# set at build time; the shipped program has no such setting.
#   scripts/bench_buffers.sh [sizes...]    default: 512 1024 2048
# Further benchmark arguments can go in BENCH_ARGS, e.g.
#   BENCH_ARGS=--benchmark_repetitions=3 scripts/bench_buffers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh bench

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(512 1024 2048)
status=0
for frames in "${sizes[@]}"; do
  dir=build-bench-buffer-$frames
  cmake -S . -B "$dir" -DDITWELL_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
    -DDITWELL_MIXING_BUFFER_FRAMES="$frames" --log-level=WARNING
  cmake --build "$dir" -j2 --target server_idle_bench onset_bench
  echo
  echo "=== mixing buffer of $frames frames"
  # shellcheck disable=SC2086  # BENCH_ARGS is split on purpose
  "$dir/bench/server_idle_bench" --benchmark_filter=/pulseaudio ${BENCH_ARGS:-} || status=1
  # shellcheck disable=SC2086
  "$dir/bench/onset_bench" --benchmark_filter=ditwell/ ${BENCH_ARGS:-} || status=1
done
exit "$status"
