# The checks the shell-script tests share; sourced, not run. Each failed
# check is reported on stderr and counted in `failures`, so that a script
# goes on and reports them all.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_file NAME FILE EXPECTED: compares a file's bytes with printf's
# rendering of EXPECTED.
expect_file() {
  local expected actual
  expected=$(printf "$3"; echo x)
  expected=${expected%x}
  actual=$(cat "$2"; echo x)
  actual=${actual%x}
  if [ "$actual" != "$expected" ]; then
    fail "$1: expected"
    printf '%s' "$expected" | od -c | sed 's/^/    /' >&2
    echo "  got" >&2
    printf '%s' "$actual" | od -c | sed 's/^/    /' >&2
  fi
}

expect_status() {  # NAME STATUS EXPECTED
  [ "$2" -eq "$3" ] || fail "$1: exit status $2, expected $3"
}
