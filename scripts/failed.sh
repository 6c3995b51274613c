# How a script gives up on a step whose output went to a log, and how it
# runs such a step; sourced. The line starts with $who, the script's name
# for itself ("ditwell" unless set).

# failed WHAT [LOG]: says that WHAT failed, names the log ($log unless
# given) and shows its end, then ends the script with status 1.
failed() {
  local log_file=${2:-$log}
  echo "${who:-ditwell}: $1 failed; the full log is $log_file. Its end:" >&2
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
