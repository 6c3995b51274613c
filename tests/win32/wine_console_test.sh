#!/usr/bin/env bash
# Runs the Windows console code (built into console_driver.exe) under Wine:
# through pipes, and on a console that Wine makes of a pseudo-terminal.
#
#   wine_console_test.sh setup    PREFIX           makes a Wine prefix, starts its server
#   wine_console_test.sh pipe     PREFIX DRIVER    lines, line ends, end of input, Ctrl+C
#   wine_console_test.sh terminal PREFIX DRIVER    typed at a console: the same, Ctrl+Z,
#                                                  UTF-8 shown, cls, pairs split by reads
#   wine_console_test.sh cleanup  PREFIX           stops the server, removes the prefix
#
# A missing tool is a failure: scripts/install.sh test installs them.
set -euo pipefail

action=$1
prefix=$2
driver=${3:-}

export WINEPREFIX=$prefix WINEDEBUG=-all
# No desktop, no Mono or Gecko installers; the console decodes typed bytes
# in the terminal's encoding, which is UTF-8 here.
export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "FAIL: Wine is missing ($wine); install the wine64 package" >&2
  exit 1
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_file NAME FILE EXPECTED: compares a file's bytes with printf's
# rendering of EXPECTED.
expect_file() {
  local expected
  expected=$(printf "$3"; echo x)
  expected=${expected%x}
  local actual
  actual=$(cat "$2"; echo x)
  actual=${actual%x}
  if [ "$actual" != "$expected" ]; then
    fail "$1: expected"
    printf '%s' "$expected" | od -c | sed 's/^/    /' >&2
    echo "  got" >&2
    printf '%s' "$actual" | od -c | sed 's/^/    /' >&2
  fi
}

expect_status() {
  [ "$2" -eq "$3" ] || fail "$1: exit status $2, expected $3"
}

case $action in
setup)
  # A server left over from a run that was cut short goes first.
  [ -d "$prefix" ] && { "$wineserver" --kill || true; }
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # One server for every test of this run, until cleanup stops it; the
  # first start builds the prefix (about 10 s).
  "$wineserver" --persistent </dev/null >/dev/null 2>&1
  "$wine" wineboot --init >/dev/null 2>&1 || { echo "FAIL: wineboot failed" >&2; exit 1; }
  exit 0
  ;;
cleanup)
  "$wineserver" --kill || true
  "$wineserver" --wait || true
  rm -rf "$prefix"
  exit 0
  ;;
pipe | terminal)
  if [ ! -f "$driver" ]; then
    echo "FAIL: $driver is missing; it needs g++-mingw-w64-x86-64-posix" >&2
    exit 1
  fi
  if [ ! -d "$prefix" ]; then
    echo "FAIL: no Wine prefix at $prefix (the setup test makes it)" >&2
    exit 1
  fi
  ;;
*)
  echo "usage: $0 setup|pipe|terminal|cleanup PREFIX [DRIVER]" >&2
  exit 2
  ;;
esac

work=$(mktemp -d /tmp/ditwell-wine-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The driver writes "pipe:" or "console:" and signs of the Morse text, then
# "line:" and each line read, escaped (\xNN for all but printable ASCII).
PIPE_START='pipe:\xe2\x80\xa2-\xe2\x95\xb1\xc3\xa9\r\nready\r\n'

run_through_pipes() {  # NAME INPUT EXPECTED_OUT EXPECTED_STATUS EXPECTED_ERR
  local status=0
  printf "$2" | timeout 60 "$wine" "$driver" >"$work/out" 2>"$work/err" || status=$?
  expect_file "$1, standard output" "$work/out" "$3"
  expect_file "$1, standard error" "$work/err" "$5"
  expect_status "$1" "$status" "$4"
}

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

if [ "$action" = pipe ]; then
  # UTF-8 in and out unchanged, a character beyond the Basic Multilingual
  # Plane, CR LF and LF line ends, an empty line, blanks kept, and a last
  # line without its line break; then the end of input.
  run_through_pipes "lines" \
    'K\xc3\xa9\xf0\x9d\x84\x9e\r\nabc\n\r\n  x \r\nlast' \
    "${PIPE_START}"'line:K\\xc3\\xa9\\xf0\\x9d\\x84\\x9e\r\nline:abc\r\nline:\r\nline:\\x20\\x20x\\x20\r\nline:last\r\n' \
    1 'ditwell: end of input\r\n'
  # A carriage return inside a line stays: only CR LF ends a line.
  run_through_pipes "lone carriage return" 'a\rb\n' \
    "${PIPE_START}"'line:a\\x0db\r\n' 1 'ditwell: end of input\r\n'
  run_through_pipes "empty input" '' "${PIPE_START}" 1 'ditwell: end of input\r\n'

  # Ctrl+C reaches a program without a console as SIGINT, which Wine turns
  # into the console's Ctrl+C event.
  mkfifo "$work/in"
  # Without `timeout` in between, so that SIGINT reaches the program.
  "$wine" "$driver" <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
  exec 7>"$work/in"
  printf 'one\n' >&7
  if wait_for "$work/out" 'line:one'; then
    kill -INT "$pid"
  else
    kill -KILL "$pid"
  fi
  status=0
  wait "$pid" || status=$?
  exec 7>&-
  expect_file "Ctrl+C, standard output" "$work/out" "${PIPE_START}"'line:one\r\n'
  expect_file "Ctrl+C, standard error" "$work/err" 'ditwell: interrupted\r\n'
  expect_status "Ctrl+C" "$status" 130
fi

if [ "$action" = terminal ]; then
  # A session at a console: Wine's console draws on a pseudo-terminal that
  # `script` makes; typed keys are written to it through a FIFO. Standard
  # error goes to a file, so the diagnostic can be compared byte for byte.
  session=0
  start_session() {  # DRIVER_ARGUMENTS...
    session=$((session + 1))
    screen=$work/screen$session
    errors=$work/err$session
    mkfifo "$work/keys$session"
    # A console of no size never sees typed keys: give it 25 rows of 80.
    timeout 60 script -qfec "stty rows 25 cols 80; tty >'$work/tty$session';
      exec '$wine' '$driver' $* 2>'$errors'" /dev/null <"$work/keys$session" >"$screen" 2>&1 &
    session_pid=$!
    exec 7>"$work/keys$session"
    wait_for "$screen" 'ready'
  }
  type_keys() { printf "$1" >&7; }
  end_session() {  # NAME EXPECTED_STATUS EXPECTED_ERR EXPECTED_REPORT
    local status=0
    wait "$session_pid" || status=$?
    exec 7>&-
    expect_status "$1" "$status" "$2"
    expect_file "$1, standard error" "$errors" "$3"
    # The screen as text: without cursor and title sequences and CRs,
    # only the report's lines.
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b\][^\x07]*\x07//g; s/\r//g' "$screen" |
      grep -a -E '^(console:|line:|read:|ready$)' >"$work/report$session" || true
    expect_file "$1, report" "$work/report$session" "$4"
  }
  # Windows keys: Ctrl+Z and Ctrl+C reach the console as characters. Wine
  # leaves the terminal's own signal keys on, where Ctrl+Z would suspend
  # the program and Ctrl+C would arrive as SIGINT.
  windows_keys() { stty -F "$(cat "$work/tty$session")" -isig; }
  CONSOLE_START='console:\xe2\x80\xa2-\xe2\x95\xb1\xc3\xa9\nready\n'

  # Typed lines arrive as UTF-16 and come out as UTF-8, with the pair of a
  # character beyond the Basic Multilingual Plane joined; Ctrl+C at the
  # prompt (as SIGINT from the terminal) ends the program.
  start_session
  type_keys 'K\xc3\xa9\xf0\x9d\x84\x9e\rabc\r\r  x \r'
  wait_for "$screen" 'line:\x20\x20x\x20' && type_keys '\x03'
  end_session "console lines and Ctrl+C" 130 'ditwell: interrupted\r\n' \
    "${CONSOLE_START}"'line:K\\xc3\\xa9\\xf0\\x9d\\x84\\x9e\nline:abc\nline:\nline:\\x20\\x20x\\x20\n'
  # "cls" cleared the console after the first text: the cursor went home.
  first_text=$(grep -abo 'console:' "$screen" | head -1 | cut -d: -f1)
  tail -c +"$first_text" "$screen" | grep -qaF $'\x1b[H' ||
    fail "cls: the console was not cleared after the first text"

  # Ctrl+Z then Enter is the end of input.
  start_session
  windows_keys
  type_keys '\xc3\xa9\r'
  wait_for "$screen" 'line:\xc3\xa9' && type_keys '\x1a\r'
  end_session "console end of input" 1 'ditwell: end of input\r\n' \
    "${CONSOLE_START}"'line:\\xc3\\xa9\n'

  # Reads of two UTF-16 units at a time (6 bytes of room): every pair is
  # cut in two by a read, and must still come out whole, not as U+FFFD.
  start_session 6
  windows_keys
  type_keys 'K\xf0\x9d\x84\x9e\xc3\xa9\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\r'
  wait_for "$screen" 'read:\x0d\x0a' && type_keys '\x1a\r'
  end_session "surrogate pairs split across reads" 1 'ditwell: end of input\r\n' \
    "${CONSOLE_START}"'read:K\nread:\\xf0\\x9d\\x84\\x9e\nread:\\xc3\\xa9\nread:\\xf0\\x9d\\x84\\x9e\nread:\\xf0\\x9d\\x84\\x9e\nread:\\x0d\\x0a\n'
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
