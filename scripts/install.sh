#!/usr/bin/env bash
# Installs the Debian packages ditwell needs, only those that are missing.
#   scripts/install.sh build   to build and run the program
#   scripts/install.sh package to make the Debian package and the Windows zip
#   scripts/install.sh test    also to test it
#   scripts/install.sh bench   also to benchmark it against a peer and plot
#   scripts/install.sh clips   to regenerate the beeps in assets/fx
set -euo pipefail

build=(g++ make cmake ninja-build ccache pkg-config libicu-dev libsdl2-dev libsdl2-mixer-dev ncurses-bin)
# dpkg-dev gives CPack dpkg-shlibdeps and the build Debian's flags; CPack
# tells executables by `file`; mingw-w64 cross-builds the Windows program,
# whose libraries scripts/static_libs.sh unpacks from Debian's source
# packages with dpkg-dev, in the versions of the -dev packages here;
# mmdebstrap makes the Debian 11 root the portable Linux program is built
# in, and the roots its packages are tried in; PipeWire's common files
# name the version whose headers that build takes (the library's own
# package is libpipewire-0.3-0t64 from Debian 13 on); git tells the time
# of the last commit, which every packed file carries.
package=("${build[@]}" dpkg-dev file g++-mingw-w64-x86-64-posix libmpg123-dev mmdebstrap
         libpipewire-0.3-common git)
# clang and its runtime build the sanitizer and fuzzing tree, and llvm
# gives the symbolizer that Debian's sanitizer runtime calls by its path
# (/usr/bin/llvm-symbolizer-<version>) to name a report's functions and
# the libraries whose leaks are suppressed: without it every such report
# gains two warnings of its own on stderr. PulseAudio
# and PipeWire give the sound tests real audio servers with a null sink;
# Wine runs the Windows build, and libvterm shows its console as a screen;
# ALSA's PulseAudio plugin takes SDL's ALSA driver to the tests' server;
# test.sh looks the servers up with ps; lintian, man-db and unzip check the
# packages. (qemu's user-mode emulator, which runs other machines'
# programs, is unpacked from Debian's package, not installed:
# scripts/emulator.sh.)
test=("${package[@]}" lintian man-db unzip libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev llvm
      pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse libspa-0.2-modules
      libasound2-plugins wine64 libvterm-dev procps)
# cw is a Morse tone synthesizer to measure against; gnuplot draws the plot;
# hyperfine times whole commands, ./run.sh among them.
bench=("${test[@]}" cw gnuplot-nox hyperfine)
clips=(sox lame)

case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  package) wanted=("${package[@]}") ;;
  test) wanted=("${test[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  clips) wanted=("${clips[@]}") ;;
  *) echo "usage: $0 [build|package|test|bench|clips]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "ditwell: this is no Debian or Ubuntu system; please install the equivalents of: ${wanted[*]}" >&2
  exit 1
fi

# One dpkg-query for all of them, which names each installed one; it fails
# on a name it has never seen, and that one is missing too.
declare -A installed=()
while read -r status package; do
  if [ "$status" = installed ]; then installed[$package]=1; fi
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for package in "${wanted[@]}"; do
  [ -n "${installed[$package]:-}" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# apt's own output (a line or more per package) goes to a log; a line per
# step and per tenth of the way stays on the screen.
log=/tmp/ditwell-install.log
: >"$log"
# Waits for another installer to let go of the package database.
apt=("${sudo[@]}" apt-get -q -o DPkg::Lock::Timeout=300)

# shellcheck source=failed.sh
source "$(dirname "$0")/failed.sh"

# Reads apt's output, keeps it in the log and shows how far it has come,
# counting each package three times: fetched, unpacked, set up.
show_progress() {
  local total=$(($1 * 3)) steps=0 shown=0 line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    case $line in
      Get:* | Unpacking* | "Setting up "*) steps=$((steps + 1)) ;;
      *) continue ;;
    esac
    while [ $total -gt 0 ] && [ $((steps * 10 / total)) -gt $shown ] && [ $shown -lt 10 ]; do
      shown=$((shown + 1))
      echo "  $((shown * 10))%"
    done
  done
}

echo "Updating the package lists (log: $log)..."
"${apt[@]}" update >>"$log" 2>&1 || failed "apt-get update"
count=$("${apt[@]}" install -s --no-install-recommends "${missing[@]}" 2>>"$log" | grep -c '^Inst ' || true)
echo "Installing $count packages for ${missing[*]} (log: $log)..."
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" 2>&1 | show_progress "$count" ||
  failed "apt-get install"
echo "Installed."
