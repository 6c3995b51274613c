#!/usr/bin/env bash
# Builds the static libraries ditwell links for one target from the source
# trees scripts/static_libs.sh unpacked: libmpg123, SDL2, SDL2_mixer (MP3
# through libmpg123) and ICU's common library with its stub data.
#
#   static_libs_build.sh TARGET SOURCES WORK PREFIX LOG
#
# TARGET is a build of scripts/builds.tsv: windows (cross-built with
# mingw-w64, posix threads, on the machine), or a linux-<machine> one (run
# inside the Debian 11 root, so that the libraries and the program need no
# newer glibc; cross-built there for another machine with
# WORK/toolchain.cmake). Each step's output goes
# to LOG; its end is shown on failure.
set -euo pipefail

target=$1 src=$2 work=$3 prefix=$4 log=$5
jobs=$(nproc)
# The cache's folders (whose name holds the user's cache folder and the
# key) stay out of the libraries: libmpg123's messages name its sources.
common_flags="-O2 -g0 -ffile-prefix-map=$work=/build -ffile-prefix-map=$prefix=/libs"

who="static_libs ($target)"
# Beside this file, in the root too.
# shellcheck source=failed.sh
source "$(dirname "$0")/failed.sh"
# shellcheck source=builds.sh
source "$(dirname "$0")/builds.sh"
build_settings "$target" || exit 2
# The unpacked tree of a source package: its only directory named after it.
tree() {
  local found
  found=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1)
  [ -n "$found" ] || failed "unpacking $1"
  echo "$found"
}

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
started=$SECONDS
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"

case $target in
  windows)
    cc=$triplet-gcc-posix
    cxx=$triplet-g++-posix
    configure_host=(--host="$triplet")
    # The libraries are found in the prefix, as the program finds them.
    cmake_target=(-DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_FIND_ROOT_PATH="$prefix")
    # Windows' own audio drivers; SDL's video is reduced to the little its
    # dynamic API table links to (without it, SDL_RegisterApp and the
    # Direct3D look-ups it names are missing).
    sdl_system=(-DSDL2_DISABLE_SDL2MAIN=ON)
    ;;
  linux-*)
    cc=gcc
    cxx=g++
    configure_host=()
    cmake_target=()
    if [ -n "$cross" ]; then
      cc=$triplet-gcc
      cxx=$triplet-g++
      configure_host=(--host="$triplet")
      cmake_target=(-DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake")
    fi
    # What a desktop's SDL gives its users, each library loaded when the
    # program starts, so that the program runs where any of them is
    # missing: PulseAudio, PipeWire and ALSA, and D-Bus, through which SDL
    # asks RTKit for real-time priority for its audio thread. No video.
    # PipeWire's headers come from newer sources (see static_libs.sh); the
    # library's name to load comes from the root's own -dev package.
    export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$work/pipewire/pkgconfig:/usr/lib/$triplet/pkgconfig:/usr/share/pkgconfig
    sdl_system=(-DSDL_PULSEAUDIO=ON -DSDL_PULSEAUDIO_SHARED=ON -DSDL_PIPEWIRE=ON -DSDL_PIPEWIRE_SHARED=ON
                -DSDL_ALSA=ON -DSDL_ALSA_SHARED=ON -DSDL_DBUS=ON -DSDL_IBUS=OFF
                -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_OSS=OFF -DSDL_ESD=OFF -DSDL_ARTS=OFF -DSDL_NAS=OFF
                -DSDL_FUSIONSOUND=OFF -DSDL_LIBSAMPLERATE=OFF
                -DSDL_VIDEO=OFF -DSDL_X11=OFF -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_RPI=OFF
                -DSDL_VIVANTE=OFF -DSDL_DIRECTFB=OFF -DSDL_OFFSCREEN=OFF)
    ;;
  *) say "unknown target $target"; exit 2 ;;
esac
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$common_flags -DNDEBUG"
              -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_LIBDIR=lib)

# --- libmpg123: the decoder alone ----------------------------------------
say "building libmpg123 ($((SECONDS - started)) s so far)"
mkdir -p "$work/mpg123" && cd "$work/mpg123"
mpg123=$(tree mpg123)
step "mpg123 configure" "$mpg123/configure" "${configure_host[@]}" --prefix="$prefix" \
  CC="$cc" CFLAGS="$common_flags" --enable-static --disable-shared --disable-modules \
  --disable-network --with-audio=dummy
step "mpg123 build" make -j"$jobs" src/libmpg123/libmpg123.la
# The headers moved between versions (src/libmpg123, then src/include),
# and mpg123.h may be made by configure: looked for in the build, then in
# the sources.
mpg123_file() {  # NAME
  local found
  found=$(find . "$mpg123/src" -name "$1" -not -path '*/.libs/*' -print -quit)
  [ -n "$found" ] || { echo "=== no $1 in the build or the sources" >>"$log"; failed "mpg123 install"; }
  echo "$found"
}
# The library alone, with its headers and pkg-config file; the player, its
# output and resampling libraries are left unbuilt.
step "mpg123 install" cp src/libmpg123/.libs/libmpg123.a "$prefix/lib/"
step "mpg123 install" cp "$(mpg123_file mpg123.h)" "$(mpg123_file fmt123.h)" "$prefix/include/"
step "mpg123 install" cp "$(mpg123_file libmpg123.pc)" "$prefix/lib/pkgconfig/"

# --- SDL2: audio; what no terminal program uses is off ----------------------
say "building SDL2 ($((SECONDS - started)) s so far)"
step "SDL2 configure" cmake -S "$(tree libsdl2)" -B "$work/sdl2" "${cmake_target[@]}" "${cmake_common[@]}" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF "${sdl_system[@]}" \
  -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
  -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF
if [ "$target" != windows ]; then
  # SDL leaves out a driver whose headers it finds too old, and links a
  # library it cannot name for loading: neither may pass unnoticed.
  config=$(find "$work/sdl2" -name SDL_config.h | head -n 1)
  for wanted in SDL_AUDIO_DRIVER_PULSEAUDIO_DYNAMIC SDL_AUDIO_DRIVER_PIPEWIRE_DYNAMIC \
    SDL_AUDIO_DRIVER_ALSA_DYNAMIC HAVE_DBUS_DBUS_H; do
    grep -q "^#define $wanted " "$config" || { echo "=== $config lacks $wanted" >>"$log"; failed "SDL2 configure"; }
  done
fi
step "SDL2 build" cmake --build "$work/sdl2" -j"$jobs"
step "SDL2 install" cmake --install "$work/sdl2"

# --- SDL2_mixer: MP3 through libmpg123, nothing loaded at run time ---------
say "building SDL2_mixer ($((SECONDS - started)) s so far)"
step "SDL2_mixer configure" cmake -S "$(tree libsdl2-mixer)" -B "$work/mixer" "${cmake_target[@]}" "${cmake_common[@]}" \
  -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_MPG123=ON -DSDL2MIXER_MP3_DRMP3=OFF -DSDL2MIXER_MP3_MINIMP3=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_GME=OFF
step "SDL2_mixer build" cmake --build "$work/mixer" -j"$jobs"
step "SDL2_mixer install" cmake --install "$work/mixer"

# --- ICU: the common library and the stub data -----------------------------
# The case mappings are compiled into the common library, so no data file
# and no ICU tool is needed. A cross build wants a native configure to
# point at; it needs no native build beyond two generated files.
say "building ICU's common library ($((SECONDS - started)) s so far)"
icu=$(tree icu)/source
icu_options=(--prefix="$prefix" --enable-static --disable-shared --disable-tools --disable-tests
             --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-dyload)
mkdir -p "$work/icu"
if [ -n "$cross" ]; then
  mkdir -p "$work/icu-native"
  cd "$work/icu-native"
  step "ICU native configure" "$icu/configure" --disable-tools --disable-tests --disable-samples \
    --disable-extras --disable-icuio --disable-layoutex
  step "ICU native cross files" make config/icucross.mk config/icucross.inc
  icu_options+=("${configure_host[@]}" --with-cross-build="$work/icu-native")
fi
cd "$work/icu"
step "ICU configure" "$icu/configure" "${icu_options[@]}" \
  CC="$cc" CXX="$cxx" CFLAGS="$common_flags" CXXFLAGS="$common_flags -std=c++17"
# The folder the top Makefile would make, where the common library goes.
mkdir -p lib
step "ICU stub data" make -j"$jobs" -C stubdata
# Installed under the names CMake's FindICU looks for, headers with them
# (Windows' static libraries are named libsicu*.a).
install_icu() {
  mkdir -p "$prefix/include/unicode"
  cp "$icu"/common/unicode/*.h "$prefix/include/unicode/"
  cp "$(find "$work/icu/lib" -name 'lib*icuuc.a' | head -n 1)" "$prefix/lib/libicuuc.a" || failed "ICU common install"
  cp "$(find "$work/icu/stubdata" "$work/icu/lib" -name 'lib*icud*.a' | head -n 1)" "$prefix/lib/libicudata.a" ||
    failed "ICU stub data install"
}
# Whether the program's ICU calls (the probe static_libs.sh made of morse/)
# link against the library as installed, on this target.
icu_links() {
  local probe=$work/icu-probe system=(-lpthread -ldl -lm)
  [ "$target" != windows ] || system=(-static -DU_STATIC_IMPLEMENTATION)
  echo "=== ICU probe link" >>"$log"
  "$cxx" -std=c++20 -I"$probe" -I"$prefix/include" "$probe/probe.cpp" "$probe"/morse/*.cpp -o "$probe/probe" \
    -L"$prefix/lib" -licuuc -licudata "${system[@]}" >"$probe/link.log" 2>&1
  local status=$?
  cat "$probe/link.log" >>"$log"
  return "$status"
}
# The sources that define what the probe's link found missing: a function
# whose name starts a line, after its type or alone (ICU's style), not a
# call, which is indented.
icu_defining() {
  local symbol name
  sed -n "s/.*undefined reference to \`\(.*\)'$/\1/p" "$work/icu-probe/link.log" | sort -u |
    while IFS= read -r symbol; do
      name=${symbol%%(*}             # C++: no parameters
      name=${name#icu_[0-9]*::}      # nor ICU's versioned namespace
      name=${name%_[0-9][0-9]}       # C: nor its versioned suffix
      grep -lE "^([A-Za-z_].*[ *&])?${name}[[:space:]]*\(" "$icu"/common/*.cpp || true
    done | xargs -r -n 1 basename | sort -u
}
# Only the sources of the objects the program links, when static_libs.sh
# could list them. What this target needs beyond the list (another
# system's own functions: Windows' time zone) is added as its link finds
# it missing, a few times at most; then all of the library is built.
read -r -a icu_sources <"$work/icu-probe/sources.txt" || true
for round in 1 2 3 4; do
  [ ${#icu_sources[@]} -gt 0 ] || break
  step "ICU common (${#icu_sources[@]} sources)" make -j"$jobs" -C common SOURCES="${icu_sources[*]}"
  install_icu
  icu_links && break
  mapfile -t more < <(icu_defining)
  echo "=== the probe's link misses what these define: ${more[*]:-nothing found}" >>"$log"
  if [ "$round" -eq 4 ] || [ ${#more[@]} -eq 0 ]; then
    say "the program needs more of ICU's common library on $target than can be found; building all of it"
    rm -f "$work"/icu/lib/lib*icuuc.a
    icu_sources=()
    break
  fi
  icu_sources+=("${more[@]}")
done
if [ ${#icu_sources[@]} -eq 0 ]; then
  step "ICU common" make -j"$jobs" -C common
  install_icu
  icu_links || echo "=== the probe did not link even so: the program's own link tells more" >>"$log"
fi

# The licences beside SDL's own, for whoever ships what is linked from here.
mkdir -p "$prefix/share/licenses/mpg123" "$prefix/share/licenses/icu"
cp "$mpg123/COPYING" "$prefix/share/licenses/mpg123/"
cp "$icu/../LICENSE" "$prefix/share/licenses/icu/"
# What only a build or another program needs goes: binaries, manuals, docs.
rm -rf "$prefix/bin" "$prefix/share/man" "$prefix/share/doc" "$prefix/share/aclocal"
say "built in $((SECONDS - started)) s"
