# The drill compiled to WebAssembly with emscripten, to run in a web page.

# Emscripten's optimiser runs on node and needs acorn, which Debian keeps with its node modules.
find_path(ADDITION_DRILL_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
  NO_DEFAULT_PATH NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
if(ADDITION_DRILL_NODE_MODULES)
  set(ENV{NODE_PATH} ${ADDITION_DRILL_NODE_MODULES})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${ADDITION_DRILL_NODE_MODULES})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${ADDITION_DRILL_NODE_MODULES})
endif()

# The WebAssembly of its first version only, which every browser with WebAssembly runs: the
# oldest the page plays in (Safari 12 on iPads kept on iOS 12, Chrome 70, Firefox 68) lack the
# sign extension and other operations a newer compiler uses by default.
add_compile_options(-mcpu=mvp)

# Small and quick to load: the page is the program, and it travels as one file.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE MinSizeRel)
endif()
