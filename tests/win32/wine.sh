# Wine as the shell-script tests use it; sourced, not run. The settings of
# every Wine process are in wine.env beside this file, shared with the C++
# harness. A missing Wine is a failure: scripts/install.sh test installs it.

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# Whether Wine is here; says so on stderr if not.
have_wine() {
  if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
    echo "FAIL: Wine is missing ($wine); install the wine64 package (scripts/install.sh test)" >&2
    return 1
  fi
}

# Exports wine.env's settings and WINEPREFIX=PREFIX, with no display and
# the server's folder in /tmp.
use_wine_prefix() {  # PREFIX
  local line
  while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    export "${line?}"
  done <"$(dirname "${BASH_SOURCE[0]}")/wine.env"
  export WINEPREFIX=$1
  unset DISPLAY WAYLAND_DISPLAY TMPDIR
}

# Makes the prefix that use_wine_prefix named (about 10 s): Wine's null
# display driver, which answers at once (sound waited up to 10 s to start
# without it), and PulseAudio for sound, as the sound tests' server.
make_wine_prefix() {
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || { echo "FAIL: wineboot in $WINEPREFIX failed" >&2; return 1; }
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 &&
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1 ||
    { echo "FAIL: could not set Wine's drivers in $WINEPREFIX" >&2; return 1; }
}

# Stops the server of the prefix that use_wine_prefix named, and no other,
# then removes the prefix and the folder the server leaves behind: it is
# named after the prefix's device and inode, inside /tmp/wine-XXXXXX (or
# /tmp/.wine-UID in older Wine).
remove_wine_prefix() {
  [ -d "$WINEPREFIX" ] || return 0
  local server dir
  server=$(printf 'server-%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  "$wineserver" --kill 2>/dev/null || true
  "$wineserver" --wait 2>/dev/null || true
  for dir in /tmp/wine-*/"$server" /tmp/.wine-"$(id -u)"/"$server"; do
    if [ -d "$dir" ]; then
      rm -rf "$dir"
      rmdir "$(dirname "$dir")" 2>/dev/null || true
    fi
  done
  rm -rf "$WINEPREFIX"
}
