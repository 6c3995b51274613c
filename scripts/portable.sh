#!/usr/bin/env bash
# Builds a portable Linux program, inside the Debian 11 root its libraries
# were built in, against those static libraries (scripts/static_libs.sh)
# with the C++ run-time linked in: it needs only glibc 2.17 or later.
#   scripts/portable.sh [linux-x86_64|linux-aarch64]   (linux-x86_64 by default)
# The program goes to the target's tree (scripts/targets.sh:
# build-portable/, build-portable-aarch64/), which it prints last, with
# its packages, packed in the root too:
#   <tree>/packages/ditwell_<version>_<amd64|arm64>.deb
#   <tree>/packages/ditwell-<version>-linux-<x86_64|aarch64>.tar.gz
# The full output goes to <tree>/portable.log; the screen shows a line per
# step.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
target=${1:-linux-x86_64}
who="portable.sh ($target)"
# shellcheck source=failed.sh
source scripts/failed.sh
# shellcheck source=targets.sh
source scripts/targets.sh
target_settings "$target" && [ "$target" != windows ] ||
  { echo "usage: $0 [linux-x86_64|linux-aarch64]" >&2; exit 2; }
tree=$source/$tree

libs=$(scripts/static_libs.sh "$target" | tail -n 1)
# shellcheck source=debian_root.sh
source scripts/debian_root.sh
build_root=$(make_portable_build_root "$target") || exit 1

mkdir -p "$tree"
log=$tree/portable.log
: >"$log"
echo "Building the portable program for $target in $tree, inside $build_root (log: $log)..."
version=$(sed -n 's/^project(ditwell VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
toolchain=""
[ -z "$cross" ] || toolchain=$source/cmake/$triplet.cmake
# Debian's own flags for the target's architecture, every hardening one
# included; the root's compiler and CMake build it, and CPack's
# dpkg-shlibdeps reads the target's own C library.
root_run "$build_root" --bind "$source" --bind "$libs" -- /bin/bash -c '
  set -e
  source=$1 tree=$2 libs=$3 version=$4 deb_arch=$5 toolchain=$6 machine=$7
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$deb_arch
  cmake -S "$source" -B "$tree" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} \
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
    -czf "$tree/packages/ditwell-$version-linux-$machine.tar.gz" "ditwell-$version"
' portable "$source" "$tree" "$libs" "$version" "$deb_arch" "$toolchain" "${triplet%%-*}" >>"$log" 2>&1 ||
  failed "building"
echo "$tree/ditwell"
