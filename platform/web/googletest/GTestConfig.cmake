# GoogleTest for WebAssembly, built from Debian's sources with the rest of the project.
if(NOT TARGET GTest::gtest_main)
  set(ADDITION_DRILL_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ADDITION_DRILL_GOOGLETEST_SOURCES} ${PROJECT_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest_main) # older sources name no targets of the package
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
set(GTest_FOUND TRUE)
