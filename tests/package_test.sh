#!/usr/bin/env bash
# What a user gets from dist/ (scripts/package.sh makes it):
#   the Debian package, checked by lintian, installed with apt-get, run
#   from another folder, its manual page looked up, then purged, leaving
#   none of its files;
#   the same package in minimal roots of Debian 11, 12 and 13 (and
#   unstable, while its package lists can be read), installed there with
#   apt-get, run, and purged; in each, the program without any sound
#   library says so; and the Linux tarball unpacked and run from its folder
#   in the Debian 11 and 13 roots;
#   each other machine's package and tarball alike, in the same Debian 11
#   and 13 roots, with that machine's architecture added to dpkg's
#   (multiarch): apt installs its C library beside the root's own, and its
#   program runs under qemu's user-mode emulator, called by name;
#   the Windows zip, unpacked and its ditwell.exe run there under Wine.
# Both are run through pipes with SDL's dummy audio driver and their bytes,
# standard error and status compared exactly. The machine is left as it was,
# also when a check fails; an installed ditwell package is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(ditwell VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
# shellcheck source=../scripts/debian_root.sh
source scripts/debian_root.sh
# shellcheck source=../scripts/emulator.sh
source scripts/emulator.sh
# Each build's files in dist/, by the table of builds.
deb_of() { build_settings "$1" && echo "$PWD/dist/ditwell_${version}_$deb_arch.deb"; }
tarball_of() { build_settings "$1" && echo "$PWD/dist/ditwell-$version-$archive.tar.gz"; }
native_build=""
for name in $(build_names portable); do
  build_settings "$name"
  [ -n "$cross" ] || native_build=$name
done
deb=$(deb_of "$native_build")
tarball=$(tarball_of "$native_build")
build_settings windows
zip=$PWD/dist/ditwell-${version}-$archive.zip

# shellcheck source=shell_checks.sh
source tests/shell_checks.sh
# shellcheck source=win32/wine.sh
source tests/win32/wine.sh

# The dialogue's texts, for printf, as the packaged program's tree took
# them from its sources (cmake/texts.cmake): PROMPT, HEADING, RULE,
# REFUSAL, END_OF_INPUT.
build_settings "$native_build"
# shellcheck source=/dev/null
source "$tree/texts.sh"
SOS="${HEADING}"'\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2 --- \xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\n'
DIALOGUE="${PROMPT}${SOS}${RULE}${PROMPT}${REFUSAL}${PROMPT}"

# How long a program run may take before it counts as hung: long, since
# ./test.sh runs this test at the lowest priority beside the others, where
# it may wait minutes for a processor; a run takes seconds when it gets one.
patience=900

work=$(mktemp -d /tmp/ditwell-package-XXXXXX)
installed=()   # the packages this test installed, to purge
prefix=""      # this test's Wine prefix
root=""        # the copy of a Debian root being tried
cleanup() {
  local keep_work=""
  # A root's copy is entered only through root_run, whose mounts end with
  # it; should anything still be mounted, nothing is removed.
  if [ -n "$root" ] && ! remove_root "$root"; then
    echo "package_test: something is still mounted in $root; $work is kept" >&2
    keep_work=yes
  fi
  if [ ${#installed[@]} -gt 0 ] &&
    ! "${sudo[@]}" apt-get -q -y -o DPkg::Lock::Timeout=300 purge "${installed[@]}" >>"$work/apt.log" 2>&1; then
    echo "package_test: could not purge ${installed[*]}; apt-get's output is in $work/apt.log" >&2
    keep_work=yes
  fi
  # Wine's server for this prefix only, the prefix and the server's folder.
  [ -z "$prefix" ] || remove_wine_prefix
  [ -n "$keep_work" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# --- The Debian package ---------------------------------------------------
if [ ! -f "$deb" ]; then
  fail "$deb is missing; scripts/package.sh makes it"
elif state=$(dpkg-query -W -f='${db:Status-Status}' ditwell 2>/dev/null) && [ "$state" != not-installed ]; then
  echo "package_test: a ditwell package is already on this machine; the Debian package test is skipped, to leave it alone"
else
  # Debian's package checker finds no error in it.
  lintian --fail-on error "$deb" >"$work/lintian" 2>&1 ||
    { fail "lintian finds errors in $deb:"; sed 's/^/    /' "$work/lintian" >&2; }
  # Everything apt-get is about to install, so that exactly that is purged.
  mapfile -t installed < <(apt-get install -s "$deb" 2>/dev/null | awk '/^Inst /{print $2}')
  [ ${#installed[@]} -gt 0 ] || installed=(ditwell)
  echo "package_test: installing $deb (${installed[*]})"
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo[@]}" apt-get -q -y -o DPkg::Lock::Timeout=300 install "$deb" >>"$work/apt.log" 2>&1; then
    fail "apt-get install $deb; its output:"
    sed 's/^/    /' "$work/apt.log" >&2
  else
    # From a folder of the user's, with nothing of the environment but the
    # path, a terminal type without a clear command, and silent audio.
    mkdir "$work/anywhere"
    status=0
    (cd "$work/anywhere" && printf 'SOS\nhello!\n' |
      env -i PATH=/usr/bin:/bin TERM=dumb SDL_AUDIODRIVER=dummy timeout "$patience" ditwell \
        >"$work/out" 2>"$work/err") || status=$?
    expect_file "ditwell from the package, standard output" "$work/out" "$DIALOGUE"
    expect_file "ditwell from the package, standard error" "$work/err" "$END_OF_INPUT"
    expect_status "ditwell from the package" "$status" 1

    # A missing beep is named where the user can find it, not relative to
    # the folder the launcher went to; a data folder the launcher cannot
    # enter is its own one line. Both are put back before the purge.
    data=/usr/share/ditwell
    run_installed() {  # NAME EXPECTED-STDERR
      local status=0
      (cd "$work/anywhere" && env -i PATH=/usr/bin:/bin TERM=dumb SDL_AUDIODRIVER=dummy timeout "$patience" ditwell \
        </dev/null >"$work/out" 2>"$work/err") || status=$?
      expect_file "$1, standard output" "$work/out" ""
      expect_file "$1, standard error" "$work/err" "$2"
      expect_status "$1" "$status" 1
    }
    if "${sudo[@]}" mv "$data/assets/fx/short_beep.mp3" "$work/short_beep.mp3"; then
      run_installed "ditwell from the package without its dot beep" \
        "ditwell: cannot open $data/assets/fx/short_beep.mp3: No such file or directory\\n"
      "${sudo[@]}" mv "$work/short_beep.mp3" "$data/assets/fx/short_beep.mp3"
    else
      fail "could not take $data/assets/fx/short_beep.mp3 away"
    fi
    if "${sudo[@]}" mv "$data" "$data.away"; then
      run_installed "ditwell from the package without its data folder" \
        "ditwell: cannot enter $data, the folder of its sounds: No such file or directory\\n"
      "${sudo[@]}" mv "$data.away" "$data"
    else
      fail "could not take $data away"
    fi

    manual=$(man -w ditwell 2>&1 || true)
    [ "$manual" = /usr/share/man/man1/ditwell.1.gz ] ||
      fail "man -w ditwell: \"$manual\", expected /usr/share/man/man1/ditwell.1.gz"

    # Purged, it leaves nothing of its own: what remains of its list is
    # a folder that another package also holds.
    dpkg -L ditwell >"$work/files"
    "${sudo[@]}" apt-get -q -y -o DPkg::Lock::Timeout=300 purge "${installed[@]}" >>"$work/apt.log" 2>&1 ||
      fail "apt-get purge ${installed[*]}"
    installed=()
    while read -r path; do
      if [ -e "$path" ] && ! { [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; }; then
        fail "purged, the package left $path"
      fi
    done <"$work/files"
  fi
fi

# --- The Debian packages and the tarballs in minimal Debian roots --------
# Each root is made once with mmdebstrap and kept in a cache; the test
# works in a copy of it, removed afterwards. Another machine's package goes
# into the same root, its architecture added to dpkg's: apt installs it
# with that machine's C library (and, when asked, its sound libraries)
# beside the root's own, and its program runs under qemu's user-mode
# emulator, bound into the root and called by name (-L / has it read the
# root's libraries of that machine); the launcher, a shell script, is this
# machine's and the same for every build, and is tried by the native one.
# try_in_root SUITE BUILD NAME TARBALL_TOO: the checks in a copy of SUITE's
# root with BUILD's package.
try_in_root() {
  local suite=$1 build=$2 name=$3 tarball_too=$4 cached status deb tarball
  deb=$(deb_of "$build") tarball=$(tarball_of "$build")
  build_settings "$build"
  if ! cached=$(make_package_test_root "$suite"); then
    fail "$name: no minimal root could be made"
    return
  fi
  root=$work/root-$suite-$deb_arch
  copy_root "$cached" "$root" || { fail "$name: copying $cached"; return; }
  cp "$deb" "$tarball" "$root/tmp/"
  local binds=() run_under=() words qemu
  if [ -n "$cross" ]; then
    read -r -a words <<<"$emulator"
    qemu=$(emulator_path "${words[0]}") || { fail "$name: no ${words[0]}"; return; }
    binds=(--bind "$(dirname "$qemu")")
    run_under=("$qemu" "${words[@]:1}" -L /)
  fi
  local in_root=(root_run "$root" "${binds[@]}" -- /usr/bin/env TERM=dumb)
  # The installed program as its launcher starts it, where its beeps lie.
  local started=(/bin/sh -c 'cd /tmp && ditwell')
  [ -z "$cross" ] || started=(/bin/sh -c 'cd /usr/share/ditwell && exec "$@" /usr/lib/ditwell/ditwell' sh "${run_under[@]}")

  # apt finds every package the .deb depends on, and those it recommends
  # under one of their names.
  "${in_root[@]}" apt-get install -s "/tmp/$(basename "$deb")" >"$work/$suite-simulated" 2>&1 ||
    { fail "$name: apt-get install -s refuses the package:"; sed 's/^/    /' "$work/$suite-simulated" >&2; }
  # Another machine's are named with their architecture, beside the root's
  # own.
  local of_arch=""
  [ -z "$cross" ] || of_arch=":$deb_arch"
  for library in libpulse0 'libasound2\(t64\)\?' libdbus-1-3; do
    grep -q "^Inst $library$of_arch " "$work/$suite-simulated" ||
      fail "$name: apt would not install the recommended $library"
  done
  # Installed without them: the program starts without any sound library.
  if ! "${in_root[@]}" apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" \
    >"$work/$suite-apt" 2>&1; then
    fail "$name: apt-get install; its output:"
    sed 's/^/    /' "$work/$suite-apt" >&2
  else
    status=0
    printf 'SOS\nhello!\n' | "${in_root[@]}" SDL_AUDIODRIVER=dummy timeout "$patience" "${started[@]}" \
      >"$work/out" 2>"$work/err" || status=$?
    expect_file "$name, ditwell from the package, standard output" "$work/out" "$DIALOGUE"
    expect_file "$name, ditwell from the package, standard error" "$work/err" "$END_OF_INPUT"
    expect_status "$name, ditwell from the package" "$status" 1

    # No sound library at all: the one line says no driver started, and
    # why each one did not: its library is missing.
    status=0
    printf 'SOS\n' | "${in_root[@]}" timeout "$patience" "${started[@]}" \
      >"$work/out" 2>"$work/err" || status=$?
    expect_file "$name, without sound libraries, standard output" "$work/out" ""
    grep -q '^ditwell: cannot start audio: no audio driver started (pulseaudio: Failed loading libpulse-simple.so.0: .*; alsa: Failed loading libasound.so.2: .*; pipewire: Failed loading libpipewire-0.3.so.0: .*)$' \
      "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ] ||
      { fail "$name, without sound libraries, standard error:"; sed 's/^/    /' "$work/err" >&2; }
    expect_status "$name, without sound libraries" "$status" 1

    "${in_root[@]}" dpkg -L ditwell >"$work/$suite-files" 2>&1
    "${in_root[@]}" apt-get purge -y -q ditwell >>"$work/$suite-apt" 2>&1 || fail "$name: apt-get purge ditwell"
    while read -r path; do
      if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then fail "$name: purged, the package left $path"; fi
    done <"$work/$suite-files"
  fi

  if [ "$tarball_too" = yes ]; then
    # Unpacked by a user and started from its folder.
    status=0
    printf 'SOS\nhello!\n' | "${in_root[@]}" SDL_AUDIODRIVER=dummy timeout "$patience" /bin/sh -c \
      "mkdir /tmp/unpacked && cd /tmp/unpacked && tar -xzf /tmp/$(basename "$tarball") &&
       cd ditwell-$version && exec \"\$@\" ./ditwell" sh "${run_under[@]}" >"$work/out" 2>"$work/err" ||
      status=$?
    expect_file "$name, ditwell from the tarball, standard output" "$work/out" "$DIALOGUE"
    expect_file "$name, ditwell from the tarball, standard error" "$work/err" "$END_OF_INPUT"
    expect_status "$name, ditwell from the tarball" "$status" 1
  fi
  remove_root "$root" || fail "$name: something stayed mounted in $root"
  root=""
}

# The tarballs: one folder, the program beside its beeps, its manual page
# and README, the licence, and those of the libraries linked into it.
for build in $(build_names portable); do
  file=$(tarball_of "$build")
  [ -f "$file" ] || { fail "$file is missing; scripts/package.sh makes it"; continue; }
  tar -tzf "$file" >"$work/tarball-files"
  for member in ditwell assets/fx/short_beep.mp3 assets/fx/long_beep.mp3 ditwell.1 README.txt LICENSE \
    licenses/SDL2/LICENSE.txt licenses/SDL2_mixer/LICENSE.txt licenses/icu/LICENSE licenses/mpg123/COPYING; do
    grep -qx "ditwell-$version/$member" "$work/tarball-files" || fail "$file lacks ditwell-$version/$member"
  done
  grep -qv "^ditwell-$version/" "$work/tarball-files" && fail "$file holds more than ditwell-$version/"
  # Its manual page names where its README.txt installs it, not the
  # package's folders.
  tar -xzOf "$file" "ditwell-$version/ditwell.1" >"$work/page" 2>/dev/null
  grep -q '^\.I /opt/ditwell/assets/fx/short_beep.mp3$' "$work/page" && ! grep -q '/usr/\(share\|lib\)/ditwell' "$work/page" ||
    fail "$file: its manual page does not name /opt/ditwell alone"
done
# Each Debian package's manual page names the package's own folders.
for build in $(build_names portable); do
  file=$(deb_of "$build")
  [ -f "$file" ] || continue
  dpkg-deb --fsys-tarfile "$file" | tar -xO ./usr/share/man/man1/ditwell.1.gz | gzip -d >"$work/page"
  grep -q '^\.I /usr/share/ditwell/assets/fx/short_beep.mp3$' "$work/page" &&
    grep -q '^\.I /usr/lib/ditwell/ditwell$' "$work/page" && ! grep -q /opt/ "$work/page" ||
    fail "$file: its manual page does not name /usr/share/ditwell and /usr/lib/ditwell"
done

# Every other machine's package: lintian finds no error, and it says what
# it is for.
for build in $(build_names portable); do
  [ "$build" != "$native_build" ] || continue
  file=$(deb_of "$build")
  build_settings "$build"
  if [ ! -f "$file" ]; then
    fail "$file is missing; scripts/package.sh makes it"
    continue
  fi
  lintian --fail-on error "$file" >"$work/lintian" 2>&1 ||
    { fail "lintian finds errors in $file:"; sed 's/^/    /' "$work/lintian" >&2; }
  [ "$(dpkg-deb -f "$file" Architecture)" = "$deb_arch" ] ||
    fail "$file is for $(dpkg-deb -f "$file" Architecture), not $deb_arch"
  [[ $(dpkg-deb -f "$file" Depends) == "libc6 "* ]] && [[ $(dpkg-deb -f "$file" Depends) != *,* ]] ||
    fail "$file depends on $(dpkg-deb -f "$file" Depends), not on libc6 alone"
done

if [ ! -f "$deb" ] || [ ! -f "$tarball" ]; then
  fail "$deb or $tarball is missing; scripts/package.sh makes them"
else
  try_in_root bullseye "$native_build" "Debian 11" yes
  try_in_root bookworm "$native_build" "Debian 12" no
  try_in_root trixie "$native_build" "Debian 13" yes
  # Unstable changes daily; while its lists cannot be read here, it is
  # left out, and said so.
  if make_package_test_root sid >/dev/null 2>"$work/sid-root"; then
    try_in_root sid "$native_build" "Debian unstable" no
  else
    echo "package_test: no root of unstable could be made; left out:" >&2
    sed 's/^/    /' "$work/sid-root" >&2
  fi
fi
for build in $(build_names portable); do
  [ "$build" != "$native_build" ] || continue
  build_settings "$build"
  if [ -f "$(deb_of "$build")" ] && [ -f "$(tarball_of "$build")" ]; then
    try_in_root bullseye "$build" "Debian 11, $deb_arch" yes
    try_in_root trixie "$build" "Debian 13, $deb_arch" no
  fi
done

# --- The Windows zip ------------------------------------------------------
if [ ! -f "$zip" ]; then
  fail "$zip is missing; scripts/package.sh makes it"
elif ! have_wine; then
  fail "Wine is missing"
else
  unzip -q "$zip" -d "$work/unzipped"
  folder=$work/unzipped/ditwell-$version
  # The libraries linked into ditwell.exe come with their licences.
  for licence in SDL2/LICENSE.txt SDL2_mixer/LICENSE.txt icu/LICENSE mpg123/COPYING; do
    [ -s "$folder/licenses/$licence" ] || fail "the zip lacks licenses/$licence"
  done
  # A private prefix, as the tests' own, on a machine without a desktop.
  prefix=$(mktemp -d /tmp/ditwell-package-wine-XXXXXX)
  use_wine_prefix "$prefix"
  make_wine_prefix || fail "making the Wine prefix $prefix"

  # Started in its folder, as a double click does. On Windows a pipe
  # carries CR LF.
  status=0
  (cd "$folder" && printf 'SOS\r\nhello!\r\n' |
    SDL_AUDIODRIVER=dummy timeout "$patience" "$wine" ditwell.exe >"$work/wine-out" 2>"$work/wine-err") ||
    status=$?
  crlf() { printf '%s' "$1" | sed 's/\\n/\\r\\n/g'; }
  expect_file "ditwell.exe from the zip, standard output" "$work/wine-out" "$(crlf "$DIALOGUE")"
  expect_file "ditwell.exe from the zip, standard error" "$work/wine-err" "$(crlf "$END_OF_INPUT")"
  expect_status "ditwell.exe from the zip" "$status" 1
fi

if [ $failures -gt 0 ]; then
  echo "package_test: $failures check(s) failed" >&2
  exit 1
fi
echo "package_test: all checks passed"
