#!/usr/bin/env bash
# Builds what a user installs, into dist/:
#   ditwell_<version>_amd64.deb                 the Debian package, x86-64
#   ditwell-<version>-linux-x86_64.tar.gz       the same program in one folder
#   ditwell_<version>_arm64.deb                 the Debian package, 64-bit ARM
#   ditwell-<version>-linux-aarch64.tar.gz      the same program in one folder
#   ditwell-<version>-windows-x86_64.zip        the Windows program in one folder
# Each build keeps its full output in a log in its build folder; the screen
# shows a line per step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh package

jobs=$(nproc)
who=package.sh
# shellcheck source=failed.sh
source scripts/failed.sh

# build_and_pack FOLDER WHAT CMAKE_ARGUMENTS...: configures, builds and
# packs one tree; the package is left in FOLDER/packages.
build_and_pack() {
  local tree=$1 what=$2
  shift 2
  mkdir -p "$tree"
  local log=$tree/package.log
  echo "Building $what in $tree (log: $log)..."
  {
    cmake -S . -B "$tree" "$@" &&
      cmake --build "$tree" -j"$jobs" &&
      rm -rf "$tree/packages" &&
      cpack --config "$tree/CPackConfig.cmake" -B "$tree/packages"
  } >"$log" 2>&1 || failed "building $what" "$log"
}

# The Debian packages and the tarballs: the portable program of each
# machine, which needs only glibc, built and packed in a Debian 11 root;
# installed under /usr with the program in /usr/lib/ditwell.
linux_trees=()
for target in linux-x86_64 linux-aarch64; do
  linux_trees+=("$(dirname "$(scripts/portable.sh "$target" | tail -n 1)")")
done

# The Windows zip: the static program cross-built with mingw-w64 against
# libraries that scripts/windows_libs.sh builds once and names last.
windows_libs=$(scripts/windows_libs.sh | tail -n 1)
build_and_pack build-windows "the Windows zip" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DDITWELL_WINDOWS_LIBS="$windows_libs" \
  -DDITWELL_WERROR=ON

mkdir -p dist
rm -f dist/ditwell_*.deb dist/ditwell-*.zip dist/ditwell-*.tar.gz
for tree in "${linux_trees[@]}"; do
  cp "$tree"/packages/ditwell_*.deb "$tree"/packages/ditwell-*.tar.gz dist/
done
for zip in build-windows/packages/ditwell-*.zip; do
  cp "$zip" "dist/$(basename "$zip" .zip)-windows-x86_64.zip"
done
for file in dist/*; do
  echo "$(realpath "$file")  $(numfmt --to=iec-i --suffix=B "$(stat -c %s "$file")")"
done
