#!/usr/bin/env bash
# Installs what is missing, builds ditwell and starts it where assets/ lies.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install.sh build
echo "Building ditwell..." >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ditwell -j"$(nproc)" >/dev/null
exec build/ditwell
