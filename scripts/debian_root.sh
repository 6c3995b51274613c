#!/usr/bin/env bash
# Minimal Debian roots, made once with debootstrap from the machine's own
# mirror and kept in a cache outside the clone:
#   scripts/debian_root.sh [--arch ARCH] [--unpacked] SUITE [PACKAGE...]
# prints the root's folder last (see make_root).
# Sourced, it gives the functions below to the scripts that build or test
# in such roots.
#
# A root is only ever entered through root_run, which mounts what it needs
# in a mount namespace of its own, and debootstrap runs in one too: the
# mounts vanish with that process, whatever way it ends, and the machine
# never sees them. Should one show all the same, a trap undoes it; a root
# is never copied or removed while anything is mounted inside it.

roots_cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell/roots
# shellcheck source=targets.sh
source "$(dirname "${BASH_SOURCE[0]}")/targets.sh"
# shellcheck source=emulator.sh
source "$(dirname "${BASH_SOURCE[0]}")/emulator.sh"

root_say() { echo "debian_root: $*" >&2; }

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
  [ -n "$uri" ] || { root_say "no Debian mirror in the machine's apt sources"; return 1; }
  echo "${uri%/}"
}

# Fails, saying why, when SUITE's signed index on MIRROR has expired, as a
# mirror that stopped following unstable has it: apt in the root would
# refuse its lists, and debootstrap, which does not look, would take
# minutes first.
suite_current() {  # MIRROR SUITE
  local index until
  index=$(mktemp)
  /usr/lib/apt/apt-helper download-file "$1/dists/$2/InRelease" "$index" >/dev/null 2>&1 ||
    { rm -f "$index"; root_say "cannot fetch $2's InRelease from the mirror"; return 1; }
  until=$(sed -n 's/^Valid-Until: //p' "$index" | head -n 1)
  rm -f "$index"
  if [ -n "$until" ] && [ "$(date -d "$until" +%s)" -lt "$(date +%s)" ]; then
    root_say "$2's package lists on the mirror expired on $until"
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
    root_say "still mounted inside $1: $(mounts_inside "$1" | tr '\n' ' ')"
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
    root_say "refusing to copy $1: something is mounted inside it"
    return 1
  fi
  cp -a --reflink=auto "$1" "$2"
}

# The machine a root's programs are built for, as qemu names it
# (x86_64, aarch64), from the ELF header of its env.
root_machine() {
  case $(od -An -tx1 -j18 -N2 "$1/usr/bin/env" 2>/dev/null | tr -d ' \n') in
    3e00) echo x86_64 ;;
    b700) echo aarch64 ;;
    *) root_say "$1/usr/bin/env is no program of a known machine"; return 1 ;;
  esac
}

# binfmt_misc's line for qemu's user-mode emulator of a MACHINE, under a
# name of ours: ELF programs of that machine run through qemu, which is
# opened once, when the line is written (F), so that it need not be inside
# the root.
binfmt_line() {  # MACHINE QEMU
  case $1 in
    aarch64) printf ':ditwell-aarch64:M::%s:%s:%s:F' \
      '\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00' \
      '\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' "$2" ;;
    *) root_say "no emulator is set up for $1"; return 1 ;;
  esac
}

# in_user_namespace COMMAND...: runs COMMAND in new user, mount and process
# namespaces, where user and group ids 0 to 65535 are themselves, so that
# root stays root. Since Linux 6.7 such a namespace mounts a binfmt_misc of
# its own: what is registered there vanishes with it, and the machine's
# own handlers are never touched. unshare's own id mapping needs newuidmap;
# the map is written from outside instead, before COMMAND starts.
in_user_namespace() {
  local talk status=0
  talk=$(mktemp -d /tmp/ditwell-userns-XXXXXX)
  mkfifo "$talk/go"
  (
    for _ in $(seq 500); do [ -s "$talk/pid" ] && break; sleep 0.01; done
    pid=$(cat "$talk/pid" 2>/dev/null) || exit 1
    while [ "$(readlink "/proc/$pid/ns/user")" = "$(readlink /proc/self/ns/user)" ]; do sleep 0.01; done
    echo '0 0 65536' >"/proc/$pid/uid_map" && echo '0 0 65536' >"/proc/$pid/gid_map"
    echo go >"$talk/go"
  ) &
  local mapper=$!
  /bin/bash -c 'echo $$ >"$1/pid"; exec unshare --user --mount --pid --fork --propagation private \
    /bin/bash -c "read -r _ <\"\$0/go\"; shift; exec \"\$@\"" "$1" "$@"' in_user_namespace "$talk" "$@" ||
    status=$?
  kill "$mapper" 2>/dev/null || true
  wait "$mapper" 2>/dev/null || true
  rm -rf "$talk"
  return "$status"
}

# root_run ROOT [--bind FOLDER]... -- COMMAND...: runs COMMAND in ROOT as
# root, with /proc, /dev's pseudo-terminals and shared memory, the
# machine's name server and each FOLDER at its own path inside. A root of
# another machine (arm64 on x86-64) is entered through qemu's user-mode
# emulator, registered with binfmt_misc in a user namespace of its own.
root_run() {
  local root=$1 binds=()
  shift
  while [ "$1" = --bind ]; do
    binds+=("$2")
    shift 2
  done
  [ "$1" = -- ] && shift
  local machine enter=(unshare --mount --propagation private) register=""
  machine=$(root_machine "$root") || return 1
  if [ "$machine" != "$(uname -m)" ]; then
    local qemu
    qemu=$(emulator_path "$machine") || return 1
    register=$(binfmt_line "$machine" "$qemu") || return 1
    enter=(in_user_namespace)
  fi
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  "${enter[@]}" /bin/bash -c '
    set -e
    root=$1 register=$2
    shift 2
    if [ -n "$register" ]; then
      mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
        { echo "debian_root: no binfmt_misc of a user namespace'"'"'s own here (Linux 6.7 or later has it)" >&2; exit 1; }
      printf "%s" "$register" >/proc/sys/fs/binfmt_misc/register
    fi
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
  ' root_run "$root" "$register" "${binds[@]}" -- "$@"
}

# make_root [--arch ARCH] [--unpacked] SUITE [PACKAGE...]: the cached root
# of SUITE for the Debian architecture ARCH (the machine's by default),
# minbase plus PACKAGEs, with apt's lists fetched; its folder on standard
# output. A PACKAGE named with an architecture (libpulse-dev:arm64) is
# installed afterwards, that architecture added to dpkg's. A root of
# another machine is finished under emulation (root_run). --unpacked stops
# before that: the packages are only unpacked, as a folder of libraries
# for qemu -L to run single programs against.
make_root() {
  local arch unpacked=""
  arch=$(dpkg --print-architecture)
  while [ $# -gt 0 ]; do
    case $1 in
      --arch) arch=$2; shift 2 ;;
      --unpacked) unpacked=yes; shift ;;
      *) break ;;
    esac
  done
  local suite=$1
  shift
  local mirror key folder native=() foreign=() package
  for package in "$@"; do
    if [[ $package == *:* ]]; then foreign+=("$package"); else native+=("$package"); fi
  done
  mirror=$(debian_mirror) || return 1
  # The machine's own roots keep the keys they had before other
  # architectures came.
  local kind=()
  [ "$arch" != "$(dpkg --print-architecture)" ] || [ -n "$unpacked" ] && kind=("$arch${unpacked:+ unpacked}")
  key=$(printf '%s\n' "$suite" "${kind[@]}" "$mirror" "$@" "$(dpkg-query -W -f='${Version}' debootstrap)" |
    sha256sum | cut -c1-12)
  folder=$roots_cache/$suite${kind:+-$arch${unpacked:+-unpacked}}-$key
  mkdir -p "$roots_cache"
  (
    exec 8>"$folder.lock"
    flock 8
    [ -e "$folder/.complete" ] && exit 0
    suite_current "$mirror" "$suite" || exit 1
    local building=$folder.building
    # debootstrap mounts /proc and /sys inside while it works and can leave
    # them behind when it fails: it runs in a mount namespace of its own,
    # and whatever might still show is undone on the way out.
    trap 'unmount_inside "$building" >/dev/null 2>&1 || true' EXIT
    remove_root "$building" || exit 1
    remove_root "$folder" || exit 1
    local include=() stage=()
    [ ${#native[@]} -gt 0 ] && include=(--include="$(IFS=,; echo "${native[*]}")")
    [ "$arch" != "$(dpkg --print-architecture)" ] && stage=(--arch="$arch" --foreign)
    root_say "making a $suite $arch root in $folder (log: $folder.log)"
    local started=$SECONDS
    unshare --mount --propagation private \
      debootstrap --variant=minbase "${stage[@]}" "${include[@]}" "$suite" "$building" "$mirror" \
      >"$folder.log" 2>&1 ||
      { root_say "debootstrap $suite failed; its log: $folder.log"; tail -n 5 "$folder.log" >&2; exit 1; }
    unmount_inside "$building" || exit 1
    if [ -n "$unpacked" ]; then
      # Every package debootstrap fetched, unpacked over the first stage,
      # whose /lib and /bin may be links into /usr and stay so.
      local deb
      for deb in "$building"/var/cache/apt/archives/*.deb; do
        { dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$building" --keep-directory-symlink; } >>"$folder.log" 2>&1 ||
          { root_say "unpacking $deb failed; the log: $folder.log"; exit 1; }
      done
    elif [ ${#stage[@]} -gt 0 ]; then
      # debootstrap may not make device files in a user namespace; those of
      # the first stage are there, and container=lxc has it keep them.
      root_run "$building" -- /usr/bin/env container=lxc /debootstrap/debootstrap --second-stage \
        >>"$folder.log" 2>&1 ||
        { root_say "debootstrap's second stage in the $suite $arch root failed; its log: $folder.log"; exit 1; }
      unmount_inside "$building" || exit 1
    fi
    rm -rf "$building/var/cache/apt/archives/"*.deb
    if [ -z "$unpacked" ]; then
      local architectures
      architectures=$(printf '%s\n' "${foreign[@]}" | sed -n 's/.*:\(.*\)/\1/p' | sort -u | tr '\n' ' ')
      root_run "$building" -- /bin/sh -c '
        for arch in $1; do dpkg --add-architecture "$arch"; done
        apt-get -q update' sh "$architectures" >>"$folder.log" 2>&1 ||
        { root_say "apt-get update in the $suite root failed; its log: $folder.log"; exit 1; }
      if [ ${#foreign[@]} -gt 0 ]; then
        root_run "$building" -- apt-get install -y -q --no-install-recommends "${foreign[@]}" \
          >>"$folder.log" 2>&1 ||
          { root_say "installing ${foreign[*]} in the $suite root failed; its log: $folder.log"; exit 1; }
        root_run "$building" -- apt-get clean >>"$folder.log" 2>&1 || true
      fi
      unmount_inside "$building" || exit 1
    fi
    mv "$building" "$folder"
    touch "$folder/.complete"
    root_say "made the $suite $arch root in $((SECONDS - started)) s"
  ) || return 1
  echo "$folder"
}

# The root a portable program and its libraries are built in, for a Linux
# target of scripts/targets.sh: Debian 11, whose glibc 2.31 Ubuntu 20.04
# and every later release have too, with the compiler, CMake, and the
# headers of the libraries SDL loads at run time; for another machine, the
# cross compiler and those headers of that machine's architecture.
make_portable_build_root() {  # TARGET
  local triplet deb_arch tree cross
  target_settings "$1" || return 1
  local dev=(libasound2-dev libpulse-dev libdbus-1-dev libpipewire-0.3-dev)
  if [ -n "$cross" ]; then
    make_root bullseye build-essential cmake pkg-config dpkg-dev file "crossbuild-essential-$deb_arch" \
      "${dev[@]/%/:$deb_arch}"
  else
    make_root bullseye build-essential cmake pkg-config "${dev[@]}" dpkg-dev file
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -ge 1 ] || { echo "usage: $0 [--arch ARCH] [--unpacked] SUITE [PACKAGE...]" >&2; exit 2; }
  make_root "$@"
fi
