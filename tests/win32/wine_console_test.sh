#!/usr/bin/env bash
# Runs the Windows console code alone (built into console_driver.exe) under
# Wine, on a console that Wine makes of a pseudo-terminal, for what the
# whole program cannot show: reads of two UTF-16 units at a time, which cut
# every character beyond the Basic Multilingual Plane (a surrogate pair) in
# two, must still hand out each character whole, never U+FFFD. The program
# itself refuses such characters whatever they decode to.
#
#   wine_console_test.sh PREFIX DRIVER
#
# PREFIX is the tests' Wine prefix (wine_prefix.sh setup makes it). A
# missing tool is a failure: scripts/install.sh test installs them.
set -euo pipefail

prefix=$1
driver=$2

# The console decodes typed bytes in the terminal's encoding, UTF-8 here,
# as wine.env has it.
# shellcheck source=wine.sh
source "$(dirname "$0")/wine.sh"
have_wine
use_wine_prefix "$prefix"

# shellcheck source=../shell_checks.sh
source "$(dirname "$0")/../shell_checks.sh"

if [ ! -f "$driver" ]; then
  echo "FAIL: $driver is missing; it needs g++-mingw-w64-x86-64-posix" >&2
  exit 1
fi
if [ ! -d "$prefix" ]; then
  echo "FAIL: no Wine prefix at $prefix (the setup test makes it)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/ditwell-wine-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Waits until FILE holds TEXT, for at most 30 s.
wait_for() {  # FILE TEXT
  local tries=0
  until grep -qaF -- "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ]; then
      fail "gave up waiting for \"$2\" in $(basename "$1")"
      return 1
    fi
    sleep 0.1
  done
}

# A session at a console: Wine's console draws on a pseudo-terminal that
# `script` makes; typed keys are written to it through a FIFO. Standard
# error goes to a file, so the diagnostic can be compared byte for byte. The
# driver reads at most 6 bytes at a time, room for two UTF-16 units, so
# every pair is cut in two by a read.
screen=$work/screen
mkfifo "$work/keys"
# A console of no size never sees typed keys: give it 25 rows of 80. Its
# place in the prefix is shared with the other tests that run Wine, and
# waits while a timed one has it to itself (tests/harness/wine_lock.h).
timeout 60 flock -s "$prefix.lock" script -qfec "stty rows 25 cols 80; tty >'$work/tty';
  exec '$wine' '$driver' 6 2>'$work/err'" /dev/null <"$work/keys" >"$screen" 2>&1 &
session_pid=$!
exec 7>"$work/keys"
wait_for "$screen" 'ready'
# Windows keys: Ctrl+Z reaches the console as a character. Wine leaves the
# terminal's own signal keys on, where Ctrl+Z would suspend the program.
stty -F "$(cat "$work/tty")" -isig
printf 'K\xf0\x9d\x84\x9e\xc3\xa9\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\r' >&7
wait_for "$screen" 'read:\x0d\x0a' && printf '\x1a\r' >&7
status=0
wait "$session_pid" || status=$?
exec 7>&-
expect_status "status" "$status" 1
expect_file "standard error" "$work/err" 'ditwell: end of input\r\n'
# The screen as text: without cursor and title sequences and CRs, only the
# report's lines.
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b\][^\x07]*\x07//g; s/\r//g' "$screen" |
  grep -a -E '^(console:|read:|ready$)' >"$work/report" || true
expect_file "reads" "$work/report" \
  'console:\xe2\x80\xa2-\xe2\x95\xb1\xc3\xa9\nready\nread:K\nread:\\xf0\\x9d\\x84\\x9e\nread:\\xc3\\xa9\nread:\\xf0\\x9d\\x84\\x9e\nread:\\xf0\\x9d\\x84\\x9e\nread:\\x0d\\x0a\n'

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
