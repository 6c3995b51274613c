#!/usr/bin/env bash
# Builds the portable Linux program into build-portable/, inside the
# Debian 11 root the libraries were built in, against those static
# libraries (scripts/static_libs.sh linux) with the C++ run-time linked in:
# it needs only glibc 2.31 or later. Then packs, in the root too,
#   build-portable/packages/ditwell_<version>_amd64.deb
#   build-portable/packages/ditwell-<version>-linux-x86_64.tar.gz
# The full output goes to build-portable/portable.log; the screen shows a
# line per step.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
tree=$source/build-portable
who=portable.sh
# shellcheck source=failed.sh
source scripts/failed.sh

libs=$(scripts/static_libs.sh linux | tail -n 1)
# shellcheck source=debian_root.sh
source scripts/debian_root.sh
build_root=$(make_portable_build_root) || exit 1

mkdir -p "$tree"
log=$tree/portable.log
: >"$log"
echo "Building the portable program in $tree, inside $build_root (log: $log)..."
version=$(sed -n 's/^project(ditwell VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
# Debian's own flags, every hardening one included, as for the Debian
# package before; the root's compiler and CMake build it.
root_run "$build_root" --bind "$source" --bind "$libs" -- /bin/bash -c '
  set -e
  source=$1 tree=$2 libs=$3 version=$4
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S "$source" -B "$tree" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBEXECDIR=lib \
    -DDITWELL_PORTABLE_LIBS="$libs" -DDITWELL_WERROR=ON -DDITWELL_TESTS=OFF -DDITWELL_BENCH=OFF
  cmake --build "$tree" -j"$(nproc)"
  rm -rf "$tree/packages" "$tree/folder"
  cpack --config "$tree/CPackConfig.cmake" -B "$tree/packages"
  # The tarball: the folder users unpack, stripped, owned by root.
  cmake --install "$tree" --component folder --strip --prefix "$tree/folder"
  tar --sort=name --owner=0 --group=0 --numeric-owner -C "$tree/folder" \
    -czf "$tree/packages/ditwell-$version-linux-x86_64.tar.gz" "ditwell-$version"
' portable "$source" "$tree" "$libs" "$version" >>"$log" 2>&1 || failed "building"
echo "$tree/ditwell"
