#!/usr/bin/env bash
# Builds what a user installs, into dist/, for every build of
# scripts/builds.tsv with a package:
#   ditwell_<version>_<deb_arch>.deb         a Debian package (amd64, arm64, ...)
#   ditwell-<version>-linux-<machine>.tar.gz the same program in one folder
#   ditwell-<version>-windows-x86_64.zip     the Windows program in one folder
#   SHA256SUMS                                the checksum of each of them
# The same commit gives the same bytes, whoever builds it, where and when:
# every packed file has the time of the last commit (SOURCE_DATE_EPOCH,
# which CPack, tar and dpkg honour), and modes that no umask changes.
# Each build keeps its full output in a log in its build folder; the screen
# shows a line per step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh package
SOURCE_DATE_EPOCH=$(scripts/epoch.sh)
export SOURCE_DATE_EPOCH
umask 022

jobs=$(nproc)
who=package.sh
# shellcheck source=failed.sh
source scripts/failed.sh
# shellcheck source=builds.sh
source scripts/builds.sh

mkdir -p dist
rm -f dist/ditwell_*.deb dist/ditwell-*.zip dist/ditwell-*.tar.gz dist/SHA256SUMS
for name in $(build_names packaged); do
  build_settings "$name"
  if [ -n "$deb_arch" ]; then
    # A portable Linux program, which needs only glibc, built and packed in
    # a Debian 11 root; installed under /usr with the program in
    # /usr/lib/ditwell.
    scripts/portable.sh "$name" >/dev/null
    cp "$tree"/packages/ditwell_*.deb "$tree"/packages/ditwell-*.tar.gz dist/
  else
    # The Windows zip: the static program cross-built with mingw-w64
    # against libraries that scripts/static_libs.sh builds once.
    log=$tree/package.log
    mkdir -p "$tree"
    echo "Building the $name package in $tree (log: $log)..."
    {
      libs=$(scripts/static_libs.sh "$name" | tail -n 1) &&
        cmake --preset "$preset" -DDITWELL_WINDOWS_LIBS="$libs" &&
        cmake --build "$tree" -j"$jobs" &&
        rm -rf "$tree/packages" &&
        cpack --config "$tree/CPackConfig.cmake" -B "$tree/packages"
    } >"$log" 2>&1 || failed "building the $name package" "$log"
    for zip in "$tree"/packages/ditwell-*.zip; do
      cp "$zip" "dist/$(basename "$zip" .zip)-$archive.zip"
    done
  fi
done
(cd dist && sha256sum ditwell_*.deb ditwell-*.tar.gz ditwell-*.zip >SHA256SUMS)
for file in dist/*; do
  echo "$(realpath "$file")  $(numfmt --to=iec-i --suffix=B "$(stat -c %s "$file")")"
done
