#!/usr/bin/env bash
# Minimal Debian roots of this machine's architecture, made once with
# mmdebstrap from the machine's own mirror and kept in a cache outside the
# clone:
#   scripts/debian_root.sh SUITE [PACKAGE...]     prints the root's folder last
#   scripts/debian_root.sh --package-test SUITE   the root the packages are tried in
# Sourced, it gives the functions below to the scripts that build or test
# in such roots.
#
# Other machines' packages go into these roots too, through Debian's
# multiarch: their programs run under qemu's user-mode emulator, called by
# name, so nothing is registered with binfmt_misc and any kernel serves.
#
# A root is only ever entered through root_run, which mounts what it needs
# in a mount namespace of its own, and mmdebstrap runs in one too: the
# mounts vanish with that process, whatever way it ends, and the machine
# never sees them. Should one show all the same, a trap undoes it; a root
# is never copied or removed while anything is mounted inside it.

roots_cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell/roots
# shellcheck source=builds.sh
source "$(dirname "${BASH_SOURCE[0]}")/builds.sh"

# A script that sources this file speaks in its own name.
who=${who:-debian_root}
# shellcheck source=failed.sh
source "$(dirname "${BASH_SOURCE[0]}")/failed.sh"

# The mirror of the machine's Debian archive, from its apt sources:
# the first deb URI that is not the security archive.
debian_mirror() {
  local uri
  uri=$(
    {
      cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
      cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p'
    } | grep -v -e '-security' -e '^$' | head -n 1
  )
  [ -n "$uri" ] || { say "no Debian mirror in the machine's apt sources"; return 1; }
  echo "${uri%/}"
}

# Fails, saying why, when SUITE's signed index on MIRROR has expired, as a
# mirror that stopped following unstable has it: apt in the root would
# refuse its lists, and mmdebstrap would fail only after minutes.
suite_current() {  # MIRROR SUITE
  local index until
  index=$(mktemp)
  /usr/lib/apt/apt-helper download-file "$1/dists/$2/InRelease" "$index" >/dev/null 2>&1 ||
    { rm -f "$index"; say "cannot fetch $2's InRelease from the mirror"; return 1; }
  until=$(sed -n 's/^Valid-Until: //p' "$index" | head -n 1)
  rm -f "$index"
  if [ -n "$until" ] && [ "$(date -d "$until" +%s)" -lt "$(date +%s)" ]; then
    say "$2's package lists on the mirror expired on $until"
    return 1
  fi
}

# The mount points inside ROOT (the root itself included), deepest first.
mounts_inside() {
  local root
  root=$(readlink -f "$1")
  awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Undoes every mount inside ROOT; fails if one stays.
unmount_inside() {
  local point
  while read -r point; do
    umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
  done < <(mounts_inside "$1")
  if [ -n "$(mounts_inside "$1")" ]; then
    say "still mounted inside $1: $(mounts_inside "$1" | tr '\n' ' ')"
    return 1
  fi
}

# Removes a root, or refuses while anything is mounted inside it.
remove_root() {
  [ -e "$1" ] || return 0
  unmount_inside "$1" || return 1
  rm -rf --one-file-system "$1"
}

# Copies a root to a new folder, or refuses while anything is mounted
# inside it.
copy_root() {  # FROM TO
  if [ -n "$(mounts_inside "$1")" ]; then
    say "refusing to copy $1: something is mounted inside it"
    return 1
  fi
  cp -a --reflink=auto "$1" "$2"
}

# root_run ROOT [--bind FOLDER]... -- COMMAND...: runs COMMAND in ROOT as
# root, with /proc, /dev's pseudo-terminals and shared memory, the
# machine's name server and each FOLDER at its own path inside.
root_run() {
  local root=$1 binds=()
  shift
  while [ "$1" = --bind ]; do
    binds+=("$2")
    shift 2
  done
  [ "$1" = -- ] && shift
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  unshare --mount --propagation private /bin/bash -c '
    set -e
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount -t tmpfs tmpfs "$root/dev/shm"
    while [ "$1" != -- ]; do
      mkdir -p "$root$1"
      mount --bind "$1" "$root$1"
      shift
    done
    shift
    exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
      HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
  ' root_run "$root" "${binds[@]}" -- "$@"
}

# make_root [--architectures ARCH,...] SUITE [PACKAGE...]: the cached root
# of SUITE, minbase plus PACKAGEs, with apt's lists kept; its folder on
# standard output. Each other ARCH is added to dpkg's architectures, with
# its package lists; a PACKAGE named with an architecture
# (libpulse-dev:arm64) adds it too.
make_root() {
  local architectures
  architectures=$(dpkg --print-architecture)
  if [ "$1" = --architectures ]; then
    architectures+=",$2"
    shift 2
  fi
  local suite=$1
  shift
  local package
  for package in "$@"; do
    [[ $package != *:* ]] || architectures+=",${package##*:}"
  done
  architectures=$(tr ',' '\n' <<<"$architectures" | awk 'NF && !seen[$0]++' | paste -sd ,)
  local mirror key folder
  mirror=$(debian_mirror) || return 1
  key=$(printf '%s\n' "$suite" "$architectures" "$mirror" "$@" "$(dpkg-query -W -f='${Version}' mmdebstrap)" |
    sha256sum | cut -c1-12)
  folder=$roots_cache/$suite-$key
  mkdir -p "$roots_cache"
  (
    exec 8>"$folder.lock"
    flock 8
    [ -e "$folder/.complete" ] && exit 0
    suite_current "$mirror" "$suite" || exit 1
    local building=$folder.building
    # mmdebstrap mounts /proc, /sys and /dev inside while it works: it runs
    # in a mount namespace of its own, and whatever might still show is
    # undone on the way out.
    trap 'unmount_inside "$building" >/dev/null 2>&1 || true' EXIT
    remove_root "$building" || exit 1
    remove_root "$folder" || exit 1
    local include=()
    [ $# -gt 0 ] && include=(--include="$(IFS=,; echo "$*")")
    say "making a $suite root ($architectures) in $folder (log: $folder.log)"
    local started=$SECONDS
    unshare --mount --propagation private \
      mmdebstrap --mode=root --variant=minbase --architectures="$architectures" "${include[@]}" \
      --skip=cleanup/apt/lists "$suite" "$building" "$mirror" >"$folder.log" 2>&1 ||
      { say "mmdebstrap $suite failed; its log: $folder.log"; tail -n 5 "$folder.log" >&2; exit 1; }
    unmount_inside "$building" || exit 1
    mv "$building" "$folder"
    touch "$folder/.complete"
    say "made the $suite root in $((SECONDS - started)) s"
  ) || return 1
  echo "$folder"
}

# The root the packages are tried in: SUITE with the architecture of every
# Debian package of scripts/builds.tsv, whose lists apt then has, and
# nothing of them installed.
make_package_test_root() (  # SUITE
  local name others=()
  for name in $(build_names portable); do
    build_settings "$name"
    [ "$deb_arch" = "$(dpkg --print-architecture)" ] || others+=("$deb_arch")
  done
  if [ ${#others[@]} -gt 0 ]; then
    make_root --architectures "$(IFS=,; echo "${others[*]}")" "$1"
  else
    make_root "$1"
  fi
)

# The one root every portable program and its libraries are built in:
# Debian 11, whose glibc 2.31 Ubuntu 20.04 and every later release have
# too, with the compiler, CMake, and the headers of the libraries SDL loads
# at run time, for each Linux build of scripts/builds.tsv: this machine's
# own, and for another machine the cross compiler and those headers of its
# architecture (multiarch). One root rather than one a machine: the base
# system and the tools are unpacked once.
make_portable_build_root() (
  local name dev=(libasound2-dev libpulse-dev libdbus-1-dev libpipewire-0.3-dev)
  local packages=(build-essential cmake pkg-config dpkg-dev file)
  for name in $(build_names portable); do
    build_settings "$name" || return 1
    if [ -n "$cross" ]; then
      packages+=("crossbuild-essential-$deb_arch" "${dev[@]/%/:$deb_arch}")
    else
      packages+=("${dev[@]}")
    fi
  done
  make_root bullseye "${packages[@]}"
)

# The root other machines' programs run in under qemu (-L ROOT): this
# machine's Debian release with the C library and the sound libraries the
# machine has, of the Debian architecture of each build of
# scripts/builds.tsv that runs under qemu, side by side (multiarch), so that
# they answer the tests as the machine's own do: PulseAudio's, ALSA's with
# its plugins, PipeWire's.
make_emulation_root() {
  local release multiarch file owner name arch architectures=() packages=()
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  for name in $(build_names portable); do
    build_settings "$name" || return 1
    [ -z "$cross" ] || architectures+=("$deb_arch")
  done
  for file in libpulse.so.0 libasound.so.2 alsa-lib/libasound_module_pcm_pulse.so libpipewire-0.3.so.0; do
    owner=$(dpkg -S "/usr/lib/$multiarch/$file" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || { say "no package of this machine holds /usr/lib/$multiarch/$file"; return 1; }
    for arch in "${architectures[@]}"; do packages+=("$owner:$arch"); done
  done
  for arch in "${architectures[@]}"; do packages+=("libc6:$arch"); done
  local folder
  folder=$(make_root "$release" "${packages[@]}") || return 1
  # qemu takes -L for the paths the program opens and most it looks at, but
  # not for statx, which 32-bit ARM's loader looks at folders with: it
  # takes a RUNPATH folder (PulseAudio's private one) for missing. A link
  # in the architecture's own library folder, which the loader searches by
  # opening, leads to each library there.
  local libraries private
  for arch in "${architectures[@]}"; do
    libraries=/usr/lib/$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
    for private in "$folder$libraries"/pulseaudio/*.so; do
      [ -e "$private" ] || continue
      ln -sfn "pulseaudio/$(basename "$private")" "$folder$libraries/$(basename "$private")" ||
        { say "could not link $private in $folder"; return 1; }
    done
  done
  echo "$folder"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -ge 1 ] || { echo "usage: $0 SUITE [PACKAGE...] | --package-test SUITE" >&2; exit 2; }
  if [ "$1" = --package-test ]; then
    make_package_test_root "$2"
  else
    make_root "$@"
  fi
fi
