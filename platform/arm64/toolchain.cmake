# Cross-builds the drill for Debian's arm64 (a Raspberry Pi 3 or later with a 64-bit system), and
# runs its tests under qemu.
set(ADDITION_DRILL_DEBIAN_ARCHITECTURE arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ADDITION_DRILL_TRIPLE aarch64-linux-gnu)
set(ADDITION_DRILL_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/../posix/debian_cross_toolchain.cmake)
