# Cross-builds the drill for Debian's arm64 with Debian's cross compiler, and runs what it builds,
# the tests among them, through qemu's user-mode emulator, which finds the target's C library where
# Debian's multiarch packages install it (libc6:arm64). The drill is the POSIX terminal's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
# The architecture the Debian package is for.
set(ADDITION_DRILL_DEBIAN_ARCHITECTURE arm64)

