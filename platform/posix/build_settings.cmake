# Built as the distributions build their packages.
option(ADDITION_DRILL_HARDEN
  "Build as the distributions build their packages: PIE, full RELRO, stack protector, checked calls"
  ON)
if(ADDITION_DRILL_HARDEN)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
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
