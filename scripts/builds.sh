# Reads the table of builds, scripts/builds.tsv; sourced, not run.
#   build_settings NAME   sets, from NAME's line: tree preset triplet deb_arch
#                         archive machine emulator line_ends rounding (empty
#                         for "-"), and cross: "yes" when it is built for
#                         another system or machine than this one
#   build_line NAME       prints NAME's line as it stands
#   build_names [portable|packaged]
#                         prints the names of every build, or of those with a
#                         Debian package, or with a tarball or zip
builds_table=$(dirname "${BASH_SOURCE[0]}")/builds.tsv

build_line() {
  local line
  line=$(awk -F'\t' -v name="$1" '!/^#/ && $1 == name' "$builds_table")
  if [ -z "$line" ]; then
    echo "no build named '$1' in scripts/builds.tsv (there are: $(build_names | tr '\n' ' '))" >&2
    return 1
  fi
  printf '%s\n' "$line"
}

build_settings() {
  local line field
  line=$(build_line "$1") || return 1
  IFS=$'\t' read -r _ tree preset triplet deb_arch archive machine emulator line_ends rounding <<<"$line"
  for field in tree preset triplet deb_arch archive machine emulator line_ends rounding; do
    [ "${!field}" != - ] || printf -v "$field" ''
  done
  cross=""
  if [ -n "$triplet" ] && { [ "$emulator" = wine ] || [ "${triplet%%-*}" != "$(uname -m)" ]; }; then cross=yes; fi
}

build_names() {
  case ${1:-} in
    portable) awk -F'\t' '!/^#/ && $5 != "-" { print $1 }' "$builds_table" ;;
    packaged) awk -F'\t' '!/^#/ && $6 != "-" { print $1 }' "$builds_table" ;;
    *) awk -F'\t' '!/^#/ && NF { print $1 }' "$builds_table" ;;
  esac
}
