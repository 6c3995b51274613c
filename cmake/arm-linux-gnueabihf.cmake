# Cross-compiles for 32-bit ARM Linux (Debian's armhf: ARMv7-A, hard-float,
# Thumb-2) with Debian's cross toolchain (crossbuild-essential-armhf), in
# the Debian 11 root scripts/portable.sh builds in, whose armhf libraries
# and headers sit beside the machine's own in the multiarch folders
# (/usr/lib/arm-linux-gnueabihf): CMake finds them there by the compiler's
# library architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
