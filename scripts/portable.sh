#!/usr/bin/env bash
# Builds a portable Linux program, inside the Debian 11 root its libraries
# were built in, against those static libraries (scripts/static_libs.sh)
# with the C++ run-time linked in: it needs only glibc 2.17 or later.
#   scripts/portable.sh BUILD    a build of scripts/builds.tsv with a Debian
#                                package: linux-x86_64, linux-aarch64, ...
# The program goes to the build's tree (build-portable/, ...), and its path
# is printed last, with its packages, packed in the root too:
#   <tree>/packages/ditwell_<version>_<deb_arch>.deb
#   <tree>/packages/ditwell-<version>-<archive>.tar.gz
# The full output goes to <tree>/portable.log; the screen shows a line per
# step.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
target=${1:-}
who="portable.sh ($target)"
# shellcheck source=failed.sh
source scripts/failed.sh
# shellcheck source=builds.sh
source scripts/builds.sh
if ! build_settings "$target" 2>/dev/null || [ -z "$deb_arch" ]; then
  echo "usage: $0 $(build_names portable | paste -sd '|')" >&2
  exit 2
fi
tree=$source/$tree

libs=$(scripts/static_libs.sh "$target" | tail -n 1)
# shellcheck source=debian_root.sh
source scripts/debian_root.sh
build_root=$(make_portable_build_root) || exit 1

mkdir -p "$tree"
log=$tree/portable.log
: >"$log"
echo "Building the portable program for $target in $tree, inside $build_root (log: $log)..."
version=$(sed -n 's/^project(ditwell VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
# The time every packed file carries: the last commit's (scripts/epoch.sh).
epoch=$(scripts/epoch.sh)
toolchain=""
[ -z "$cross" ] || toolchain=$source/cmake/$triplet.cmake
# Debian's own flags for the target's architecture, every hardening one
# included; the root's compiler and CMake build it, and CPack's
# dpkg-shlibdeps reads the target's own C library.
root_run "$build_root" --bind "$source" --bind "$libs" -- /bin/bash -c '
  set -eo pipefail
  source=$1 tree=$2 libs=$3 version=$4 deb_arch=$5 toolchain=$6 archive=$7 build=$8
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$deb_arch SOURCE_DATE_EPOCH=$9
  umask 022
  cmake -S "$source" -B "$tree" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBEXECDIR=lib \
    -DDITWELL_BUILD="$build" -DDITWELL_PORTABLE_LIBS="$libs" -DDITWELL_WERROR=ON -DDITWELL_TESTS=OFF \
    -DDITWELL_BENCH=OFF
  cmake --build "$tree" -j"$(nproc)"
  rm -rf "$tree/packages" "$tree/folder"
  cpack --config "$tree/CPackConfig.cmake" -B "$tree/packages"
  # The tarball: the folder users unpack, stripped, owned by root, every
  # file of the same time, compressed without a name or time of its own.
  cmake --install "$tree" --component folder --strip --prefix "$tree/folder"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --clamp-mtime \
    -C "$tree/folder" -cf - "ditwell-$version" | gzip -9n >"$tree/packages/ditwell-$version-$archive.tar.gz"
' portable "$source" "$tree" "$libs" "$version" "$deb_arch" "$toolchain" "$archive" "$target" "$epoch" >>"$log" 2>&1 ||
  failed "building"
echo "$tree/ditwell"
