# The program on a POSIX terminal: main.cpp with the drill and this folder's terminal and clock.
add_executable(addition-drill ${PROJECT_SOURCE_DIR}/main.cpp)
target_link_libraries(addition-drill PRIVATE drill platform)

# The drill needs nothing of the C++ runtime library when it runs; not loading it halves the
# start-up time and the memory. Only linkers that load libraries on demand know the option.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--as-needed" ADDITION_DRILL_LINKER_HAS_AS_NEEDED)
if(ADDITION_DRILL_LINKER_HAS_AS_NEEDED)
  target_link_options(addition-drill PRIVATE LINKER:--as-needed)
endif()
