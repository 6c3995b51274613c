# How a script speaks to its user, gives up on a step whose output went to
# a log, and runs such a step; sourced. Each line starts with $who, the
# script's name for itself ("ditwell" unless set).

# say TEXT...: one line of progress or trouble, on standard error.
say() { echo "${who:-ditwell}: $*" >&2; }

# failed WHAT [LOG]: says that WHAT failed, names the log ($log unless
# given) and shows its end, then ends the script with status 1.
failed() {
  local log_file=${2:-$log}
  say "$1 failed; the full log is $log_file. Its end:"
  tail -n 25 "$log_file" | sed 's/^/  /' >&2
  exit 1
}

# step WHAT COMMAND...: runs the command with its output in $log.
step() {
  local what=$1
  shift
  echo "=== $what: $*" >>"$log"
  "$@" >>"$log" 2>&1 || failed "$what"
}
