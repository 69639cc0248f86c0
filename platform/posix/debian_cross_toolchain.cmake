# Included by the toolchain file of each Debian architecture the drill is cross-built for, which
# sets ADDITION_DRILL_DEBIAN_ARCHITECTURE (the package's), CMAKE_SYSTEM_PROCESSOR, the cross
# compiler's ADDITION_DRILL_TRIPLE and qemu's name for the processor, ADDITION_DRILL_QEMU. Builds
# with Debian's cross compiler, and runs what it builds, the tests among them, through qemu's
# user-mode emulator, which finds the target's C library where Debian's multiarch packages install
# it (libc6:ARCHITECTURE). The drill is the POSIX terminal's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ADDITION_DRILL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ADDITION_DRILL_TRIPLE}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${ADDITION_DRILL_QEMU}-static)
