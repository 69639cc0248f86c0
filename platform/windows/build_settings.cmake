# Built for 64-bit Windows with MinGW-w64, as platform/windows/toolchain.cmake sets up.

# Statically linked, the program and the tests alike, so that they need no MinGW DLL: only the
# DLLs that every Windows has.
add_link_options(-static)

# The protection the compiler and the linker offer there: the stack protector (statically linked
# with the rest), and the addresses randomised and data not executable.
option(ADDITION_DRILL_HARDEN "Build with the stack protector and the Windows loader's protections"
  ON)
if(ADDITION_DRILL_HARDEN)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong LINKER:--dynamicbase LINKER:--nxcompat
    LINKER:--high-entropy-va)
endif()

# The program's link time, which a Windows program carries in its header, is the build's date:
# the linker takes it from SOURCE_DATE_EPOCH.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env
  SOURCE_DATE_EPOCH=${ADDITION_DRILL_SOURCE_DATE_EPOCH})

# Whatever a test or the build runs of what it builds, it runs under wine, in a prefix of this
# build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_run
  ${CMAKE_BINARY_DIR}/wine-prefix)
