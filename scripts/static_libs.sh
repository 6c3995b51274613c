#!/usr/bin/env bash
# Builds the static libraries ditwell links, from Debian's own source
# packages of the versions the Linux build on this machine uses: SDL2,
# SDL2_mixer (MP3 through libmpg123, as Debian's build decodes it) and ICU's
# common library with its stub data.
#
#   scripts/static_libs.sh windows         for ditwell.exe, cross-built with mingw-w64
#   scripts/static_libs.sh linux-<machine> for a portable Linux program, built
#                                          inside a minimal Debian 11 root
# (scripts/builds.tsv has each build's settings).
#
# Each prints the prefix the libraries are in as its last line. The prefix
# is a cache folder outside the clone, named after the package versions, the
# compiler and these scripts, so a second run only looks it up. Progress
# goes to standard error; the builds' output to a log named on failure.
# The builds themselves are scripts/static_libs_build.sh.
set -euo pipefail

scripts=$(dirname "$(readlink -f "$0")")
target=${1:-}
# shellcheck source=builds.sh
source "$scripts/builds.sh"
if ! build_settings "$target" 2>/dev/null || [ -z "$triplet" ]; then
  echo "usage: $0 $(build_names packaged | paste -sd '|')" >&2
  exit 2
fi
# The source packages, each by the binary package the Linux build uses.
declare -A dev_package=([libsdl2]=libsdl2-dev [libsdl2-mixer]=libsdl2-mixer-dev
                        [mpg123]=libmpg123-dev [icu]=libicu-dev)
order=(mpg123 libsdl2 libsdl2-mixer icu)

who="static_libs ($target)"
# shellcheck source=failed.sh
source "$scripts/failed.sh"

tools=(dpkg-source apt-get flock)
if [ "$target" = windows ]; then
  tools+=(x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix)
else
  tools+=(mmdebstrap unshare chroot dpkg-deb)
fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { say "$tool is missing; run scripts/install.sh test"; exit 1; }
done

# The versions Debian has installed for Linux, which the other builds take too.
declare -A version
for source in "${order[@]}"; do
  line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "${dev_package[$source]}" 2>/dev/null) ||
    { say "${dev_package[$source]} is not installed; run scripts/install.sh test"; exit 1; }
  [ "${line%% *}" = "$source" ] || { say "${dev_package[$source]} comes from ${line%% *}, not $source"; exit 1; }
  version[$source]=${line#* }
done

if [ "$target" != windows ]; then
  # Debian 11's PipeWire headers (0.3.19) are older than SDL's PipeWire
  # driver asks for (0.3.20): the headers, and only they, come from the
  # -dev packages of the PipeWire this machine runs.
  # (dpkg-query names a package it knows of but has not installed too.)
  pipewire_version=$(dpkg-query -W -f='${db:Status-Status} ${Version}' libpipewire-0.3-common 2>/dev/null |
    sed -n 's/^installed //p')
  [ -n "$pipewire_version" ] ||
    { say "libpipewire-0.3-common is not installed; run scripts/install.sh package"; exit 1; }
  # shellcheck source=debian_root.sh
  source "$scripts/debian_root.sh"
  build_root=$(make_portable_build_root) || exit 1
fi
# ICU's common library is mostly what the program never calls (converters,
# break iterators, normalization...): only the sources of the objects the
# program links are built. They are read from a link map of the program's
# ICU calls (morse/) against this machine's own static ICU, the same version;
# the build checks the list on its target, and builds all of the library
# should the target need more.
icu_probe=$(mktemp -d)
trap 'rm -rf "$icu_probe"' EXIT
mkdir -p "$icu_probe/morse"
cp "$scripts"/../morse/*.cpp "$scripts"/../morse/*.h "$icu_probe/morse/"
cat >"$icu_probe/probe.cpp" <<'PROBE'
#include "morse/text_to_morse.h"
int main(int argc, char** argv) { return static_cast<int>(text_to_morse(argv[argc - 1]).size()); }
PROBE
icu_sources=""
if g++ -std=c++20 -I"$icu_probe" "$icu_probe/probe.cpp" "$icu_probe"/morse/*.cpp -o "$icu_probe/probe" \
  -Wl,-Map="$icu_probe/map" -Wl,-Bstatic -licuuc -licudata -Wl,-Bdynamic -ldl -lpthread 2>"$icu_probe/log"; then
  icu_sources=$(grep -o 'libicuuc\.a([^)]*)' "$icu_probe/map" | sed 's/.*(\(.*\)\.[a-z]*)$/\1.cpp/' | sort -u | paste -sd ' ')
else
  say "no static ICU here to read the program's objects from ($(head -n 1 "$icu_probe/log")); all of ICU's common library is built"
fi

# A build for another system or machine is cross-built with the toolchain
# file the program's own build uses.
toolchain=()
[ -z "$cross" ] || toolchain=("$scripts/../cmake/$triplet.cmake")

# The cache key: what the libraries are made from. Of the table, only the
# target's own line counts, so that another build's line changes nothing
# here.

key_text=$(
  echo "$target"
  for source in "${order[@]}"; do echo "$source ${version[$source]}"; done
  if [ "$target" = windows ]; then
    x86_64-w64-mingw32-gcc-posix --version | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
      mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 2>/dev/null || true
  else
    basename "$build_root"
    echo "pipewire headers $pipewire_version"
  fi
  build_line "$target"
  echo "ICU sources: ${icu_sources:-all}"
  cat "$scripts/static_libs.sh" "$scripts/static_libs_build.sh" "$scripts/failed.sh" "${toolchain[@]}" | sha256sum
)
key=$(sha256sum <<<"$key_text" | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell/$target-libs
prefix=$cache/$key
mkdir -p "$cache"

# One build at a time per cache; a second caller waits, then finds it done.
exec 9>"$cache/.lock"
flock 9

if [ -e "$prefix/.complete" ]; then
  say "cached in $prefix"
  echo "$prefix"
  exit 0
fi

log=$cache/$key.log
work=$cache/$key.work
rm -rf "$prefix" "$work"
mkdir -p "$work" "$prefix"
: >"$log"
printf '%s\n' "$key_text" >"$prefix/key.txt"
started=$SECONDS
# What the build checks the list of ICU sources with, on its target.
cp -r "$icu_probe" "$work/icu-probe"
printf '%s\n' "$icu_sources" >"$work/icu-probe/sources.txt"

# --- The sources, by apt's own tools with a private configuration ---------
# The machine's own archives, as deb-src entries, in a folder of our own:
# the machine's apt configuration and lists stay as they are.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$apt_dir/sources.list"
done
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list"
             -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
             -o Dir::State::Lists="$apt_dir/lists"
             -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User=root)

say "fetching the source lists (log: $log)"
step "apt-get update" apt-get -q "${apt_private[@]}" update
src=$work/src
mkdir -p "$src"
# apt's own downloader checks every file against the hash in the signed
# source index, so dpkg-source need not check again. This also lets an
# upstream signature (*.asc) that a mirror lacks be left out: dpkg-source
# would refuse to unpack without it.
for source in "${order[@]}"; do
  say "fetching $source ${version[$source]}"
  uris=$(apt-get -q "${apt_private[@]}" source --print-uris "$source=${version[$source]}" 2>>"$log") ||
    failed "apt-get source --print-uris $source"
  grep "^'" <<<"$uris" | while read -r uri name _ hash; do
    uri=${uri//\'/}
    if [[ $name == *.asc ]]; then
      /usr/lib/apt/apt-helper "${apt_private[@]}" download-file "$uri" "$src/$name" "$hash" >>"$log" 2>&1 ||
        echo "=== $name: the upstream signature is not on the mirror; left out" >>"$log"
    else
      step "download $name" /usr/lib/apt/apt-helper "${apt_private[@]}" download-file "$uri" "$src/$name" "$hash"
    fi
  done
  (cd "$src" && step "unpack $source" dpkg-source --no-check -x "${source}_${version[$source]#*:}.dsc")
done

if [ "$target" = windows ]; then
  cp "${toolchain[@]}" "$work/toolchain.cmake"
  "$scripts/static_libs_build.sh" windows "$src" "$work" "$prefix" "$log"
else
  # PipeWire's headers with their pkg-config files, beside the root's own
  # library (of the target's architecture), whose name SDL looks up to
  # load it. The headers are the same on every architecture.
  mkdir -p "$work/pipewire/debs" "$work/pipewire/pkgconfig"
  (cd "$work/pipewire/debs" &&
    step "download PipeWire's headers" apt-get download -q -o APT::Sandbox::User=root \
      "libpipewire-0.3-dev=$pipewire_version" "libspa-0.2-dev=$pipewire_version")
  for deb in "$work/pipewire/debs"/*.deb; do
    step "unpack $(basename "$deb")" dpkg-deb -x "$deb" "$work/pipewire/files"
  done
  for pc in "$work/pipewire/files"/usr/lib/*/pkgconfig/*.pc; do
    sed -e "s|^includedir=.*|includedir=$work/pipewire/files/usr/include|" \
      -e "s|^libdir=.*|libdir=/usr/lib/$triplet|" "$pc" >"$work/pipewire/pkgconfig/$(basename "$pc")"
  done
  say "building in the Debian 11 root $build_root"
  cp "$scripts/static_libs_build.sh" "$scripts/failed.sh" "$scripts/builds.sh" "$scripts/builds.tsv" "$work/"
  [ -z "$cross" ] || cp "${toolchain[@]}" "$work/toolchain.cmake"
  root_run "$build_root" --bind "$cache" -- \
    /bin/bash "$work/static_libs_build.sh" "$target" "$src" "$work" "$prefix" "$log"
fi

cd "$cache"
rm -rf "$work"
touch "$prefix/.complete"
say "built in $((SECONDS - started)) s into $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
