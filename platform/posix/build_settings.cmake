# Built as the distributions build their packages.
option(ADDITION_DRILL_HARDEN
  "Build as the distributions build their packages: PIE, full RELRO, stack protectors, checked calls, control-flow protection"
  ON)
if(ADDITION_DRILL_HARDEN)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  # As Debian 13 builds: no stack grown past its guard page in one step, and the processor's own
  # checks of where calls and jumps land and returns go (x86-64's CET, arm64's PAC and BTI).
  add_compile_options(-fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    add_compile_options(-fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    add_compile_options(-mbranch-protection=standard)
  endif()
  # Format strings that could be a user's text are errors, as Debian builds its packages.
  add_compile_options(-Wformat -Werror=format-security)
  # The checked calls need an optimised build.
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=2>)
  # Read-only relocations bound at start-up, where the linker makes ELF programs.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" ADDITION_DRILL_LINKER_HAS_RELRO)
  if(ADDITION_DRILL_LINKER_HAS_RELRO)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  endif()
endif()

# The folders the build ran in are left out of what it writes (the debugging information), so that
# a build of one commit in another folder gives the same bytes. The build's own folder is named
# last: it lies within the sources, and the last that matches is the one taken.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

# A packager's flags (the environment's CXXFLAGS when the build was configured, as
# dpkg-buildflags gives them) are given again after the project's own, so that where the two
# differ the packager's decide: -O2 over a release's -O3, another _FORTIFY_SOURCE.
if(CMAKE_CXX_FLAGS)
  add_compile_options("SHELL:${CMAKE_CXX_FLAGS}")
endif()
