#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once as
# shipped (warnings as errors), once under AddressSanitizer and
# UndefinedBehaviorSanitizer with clang, which also fuzzes the conversion.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install.sh test

jobs=$(nproc)
cmake -S . -B build -DDITWELL_WERROR=ON -DDITWELL_TESTS=ON -DDITWELL_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-san -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DDITWELL_WERROR=ON -DDITWELL_SANITIZE=ON -DDITWELL_TESTS=ON -DDITWELL_BENCH=OFF
cmake --build build-san -j"$jobs"
ctest --test-dir build-san --output-on-failure -j"$jobs"
