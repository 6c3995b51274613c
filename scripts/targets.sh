# The builds the scripts make, one line of settings each; sourced, not run.
#   target_settings TARGET   sets, for TARGET:
#     triplet    the GNU triplet of the machine the program runs on
#     deb_arch   its Debian architecture (Linux only)
#     tree       the build folder of its portable program (Linux only)
#     cross      "yes" when built on another machine than it runs on
# The Linux ones are built in a Debian 11 root (scripts/portable.sh),
# Windows on the machine (scripts/windows_libs.sh).
target_settings() {
  case $1 in
    windows)       triplet=x86_64-w64-mingw32 deb_arch=""    tree="" ;;
    linux-x86_64)  triplet=x86_64-linux-gnu   deb_arch=amd64 tree=build-portable ;;
    linux-aarch64) triplet=aarch64-linux-gnu  deb_arch=arm64 tree=build-portable-aarch64 ;;
    *) echo "unknown target $1 (windows, linux-x86_64 or linux-aarch64)" >&2; return 1 ;;
  esac
  cross=""
  if [ "$1" = windows ] || [ "${triplet%%-*}" != "$(uname -m)" ]; then cross=yes; fi
}
