# Cross-builds the drill for Debian's armhf, ARMv7 with hardware floating point (a Raspberry Pi 2
# or later), and runs its tests under qemu.
set(ADDITION_DRILL_DEBIAN_ARCHITECTURE armhf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ADDITION_DRILL_TRIPLE arm-linux-gnueabihf)
set(ADDITION_DRILL_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/../posix/debian_cross_toolchain.cmake)
# GCC's helpers for division live in libgcc, linked in whole, so that the drill still loads
# nothing but the C library.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static-libgcc)
