# Cross-builds the drill for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads variant),
# and runs what it builds, the tests among them, through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ADDITION_DRILL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ADDITION_DRILL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ADDITION_DRILL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ADDITION_DRILL_MINGW}-windres)

# Libraries and headers from the MinGW tree only; programs (wine, python3) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ADDITION_DRILL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
