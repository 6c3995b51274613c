# Cross-compiles for 64-bit ARM Linux with Debian's cross toolchain
# (crossbuild-essential-arm64), in the Debian 11 root scripts/portable.sh
# builds in, whose arm64 libraries and headers sit beside the machine's
# own in the multiarch folders (/usr/lib/aarch64-linux-gnu): CMake finds
# them there by the compiler's library architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
