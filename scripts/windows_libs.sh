#!/usr/bin/env bash
# Builds the Windows libraries ditwell.exe links, static, with mingw-w64
# (posix threads), from Debian's own source packages of the versions the
# Linux build uses: SDL2, SDL2_mixer (MP3 through libmpg123, as Debian's
# Linux build decodes it) and ICU's common library with its stub data.
#
#   scripts/windows_libs.sh     prints the prefix they are in as its last line
#
# The prefix is a cache folder outside the clone, named after the package
# versions, the compiler and this script, so a second run only looks it up.
# Progress goes to standard error; the builds' output to a log named on failure.
set -euo pipefail

script=$(readlink -f "$0")
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=$(nproc)
# The source packages, each by the binary package the Linux build uses.
declare -A dev_package=([libsdl2]=libsdl2-dev [libsdl2-mixer]=libsdl2-mixer-dev
                        [mpg123]=libmpg123-dev [icu]=libicu-dev)
order=(mpg123 libsdl2 libsdl2-mixer icu)

say() { echo "windows_libs: $*" >&2; }

for tool in "$cc" "$cxx" dpkg-source apt-get flock; do
  command -v "$tool" >/dev/null || { say "$tool is missing; run scripts/install.sh test"; exit 1; }
done

# The versions Debian has installed for Linux, which the Windows build takes too.
declare -A version
for source in "${order[@]}"; do
  line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "${dev_package[$source]}" 2>/dev/null) ||
    { say "${dev_package[$source]} is not installed; run scripts/install.sh test"; exit 1; }
  [ "${line%% *}" = "$source" ] || { say "${dev_package[$source]} comes from ${line%% *}, not $source"; exit 1; }
  version[$source]=${line#* }
done

key_text=$(
  for source in "${order[@]}"; do echo "$source ${version[$source]}"; done
  "$cc" --version | head -n 1
  dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 2>/dev/null || true
  sha256sum <"$script"
)
key=$(sha256sum <<<"$key_text" | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell/windows-libs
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

failed() {
  say "$1 failed; the full log is $log. Its end:"
  tail -n 25 "$log" | sed 's/^/  /' >&2
  exit 1
}
# Runs a step with its output in the log.
step() {
  local what=$1
  shift
  echo "=== $what: $*" >>"$log"
  "$@" >>"$log" 2>&1 || failed "$what"
}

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
# The unpacked tree of a source package: its only directory named after it.
tree() {
  local found
  found=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1)
  [ -n "$found" ] || failed "unpacking $1"
  echo "$found"
}

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
common_flags="-O2 -g0"

# --- libmpg123: the decoder alone ----------------------------------------
say "building libmpg123 ($((SECONDS - started)) s so far)"
mkdir -p "$work/mpg123" && cd "$work/mpg123"
mpg123=$(tree mpg123)
step "mpg123 configure" "$mpg123/configure" --host=$host --prefix="$prefix" \
  CC="$cc" CFLAGS="$common_flags" --enable-static --disable-shared --disable-modules \
  --disable-network --with-audio=dummy
step "mpg123 build" make -j"$jobs" src/libmpg123/libmpg123.la
# The library alone, with its headers and pkg-config file; the player, its
# output and resampling libraries are left unbuilt.
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
step "mpg123 install" cp src/libmpg123/.libs/libmpg123.a "$prefix/lib/"
step "mpg123 install" cp src/libmpg123/mpg123.h "$mpg123/src/libmpg123/fmt123.h" "$prefix/include/"
step "mpg123 install" cp libmpg123.pc "$prefix/lib/pkgconfig/"

# --- SDL2: audio with its Windows drivers, and the little video its ---------
# dynamic API table links to; the rest off.
cmake_cross=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
             -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_RC_COMPILER=$host-windres
             -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
             -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
             -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
             -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$common_flags -DNDEBUG"
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix")
say "building SDL2 ($((SECONDS - started)) s so far)"
step "SDL2 configure" cmake -S "$(tree libsdl2)" -B "$work/sdl2" "${cmake_cross[@]}" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
  -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF
step "SDL2 build" cmake --build "$work/sdl2" -j"$jobs"
step "SDL2 install" cmake --install "$work/sdl2"

# --- SDL2_mixer: MP3 through libmpg123, nothing loaded at run time ---------
say "building SDL2_mixer ($((SECONDS - started)) s so far)"
step "SDL2_mixer configure" cmake -S "$(tree libsdl2-mixer)" -B "$work/mixer" "${cmake_cross[@]}" \
  -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_MPG123=ON -DSDL2MIXER_MP3_DRMP3=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=OFF
step "SDL2_mixer build" cmake --build "$work/mixer" -j"$jobs"
step "SDL2_mixer install" cmake --install "$work/mixer"

# --- ICU: the common library and the stub data -----------------------------
# The case mappings are compiled into the common library, so no data file
# and no ICU tool is needed. A cross build wants a native configure to
# point at; it needs no native build beyond two generated files.
say "building ICU's common library ($((SECONDS - started)) s so far)"
icu=$(tree icu)/source
mkdir -p "$work/icu-native" "$work/icu"
cd "$work/icu-native"
step "ICU native configure" "$icu/configure" --disable-tools --disable-tests --disable-samples \
  --disable-extras --disable-icuio --disable-layoutex
step "ICU native cross files" make config/icucross.mk config/icucross.inc
cd "$work/icu"
step "ICU configure" "$icu/configure" --host=$host --with-cross-build="$work/icu-native" \
  --prefix="$prefix" --enable-static --disable-shared --disable-tools --disable-tests \
  --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-dyload \
  CC="$cc" CXX="$cxx" CFLAGS="$common_flags" CXXFLAGS="$common_flags -std=c++17"
# The folder the top Makefile would make, where the common library goes.
mkdir -p lib
step "ICU stub data" make -j"$jobs" -C stubdata
step "ICU common" make -j"$jobs" -C common
# Installed under the names CMake's FindICU looks for, headers with them.
mkdir -p "$prefix/include/unicode" "$prefix/lib"
cp "$icu"/common/unicode/*.h "$prefix/include/unicode/"
cp "$(find "$work/icu/lib" -name 'libs*uc*.a' | head -n 1)" "$prefix/lib/libicuuc.a" || failed "ICU common install"
cp "$(find "$work/icu/stubdata" "$work/icu/lib" -name 'libs*dt*.a' | head -n 1)" "$prefix/lib/libicudata.a" ||
  failed "ICU stub data install"

# The licences beside SDL's own, for whoever ships what is linked from here.
mkdir -p "$prefix/share/licenses/mpg123" "$prefix/share/licenses/icu"
cp "$mpg123/COPYING" "$prefix/share/licenses/mpg123/"
cp "$icu/../LICENSE" "$prefix/share/licenses/icu/"
# What only a build or another program needs goes: binaries, manuals, docs.
rm -rf "$prefix/bin" "$prefix/share/man" "$prefix/share/doc" "$prefix/share/aclocal"
cd "$cache"
rm -rf "$work"
touch "$prefix/.complete"
say "built in $((SECONDS - started)) s into $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
