# Cross-builds the drill for Debian's armhf with Debian's cross compiler, and runs what it builds,
# the tests among them, through qemu's user-mode emulator, which finds the target's C library where
# Debian's multiarch packages install it (libc6:armhf). The drill is the POSIX terminal's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
# The architecture the Debian package is for.
set(ADDITION_DRILL_DEBIAN_ARCHITECTURE armhf)

# Debian's armhf is ARMv7 with hardware floating point: a Raspberry Pi 2 or later. GCC's
# helpers for division live in libgcc, linked in whole, so that the drill still loads nothing but
# the C library.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static-libgcc)
