# The program in a web page, in two forms from one link: the one HTML file that plays from disk,
# with page, script and WebAssembly together, and the site's files, for a web server. Included from
# the top folder, which owns the program's target; the site is made from its files in
# CMakeLists.txt here.
set(web ${CMAKE_CURRENT_LIST_DIR})

# Node runs the steps after linking, esbuild bundles the page's scripts, and binaryen's wasm-opt
# keeps the WebAssembly of its first version.
find_program(ADDITION_DRILL_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(ADDITION_DRILL_WASM_OPT wasm-opt REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(ADDITION_DRILL_ESBUILD esbuild REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# The drill's reads and its pause wait on the page through Asyncify. Only the calls of the
# terminal and the clock wait, never a call through a pointer, so only their callers are rewritten.
# The program is a function the page's script calls with what it needs (the console window among
# them), so that nothing of the page's is a global.
add_executable(addition-drill-program main.cpp)
target_link_libraries(addition-drill-program PRIVATE drill platform)
set(program_folder ${PROJECT_BINARY_DIR}/platform/web/program)
set_target_properties(addition-drill-program PROPERTIES
  OUTPUT_NAME index
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${program_folder})
target_link_options(addition-drill-program PRIVATE
  -sASYNCIFY=1
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sMODULARIZE=1
  -sEXPORT_NAME=createDrill
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sMALLOC=emmalloc
  -sTOTAL_STACK=1048576
  -sINITIAL_MEMORY=4194304
  -sEXPORTED_FUNCTIONS=_main
  -sEXPORTED_RUNTIME_METHODS=ccall
  -sINCOMING_MODULE_JS_API=noInitialRun,onRuntimeInitialized,instantiateWasm)

add_custom_command(TARGET addition-drill-program POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DWASM_OPT=${ADDITION_DRILL_WASM_OPT} -DWASM=${program_folder}/index.wasm
    -P ${web}/lower_webassembly.cmake
  VERBATIM)

# The page's modules, each room's: the console window, the site and the check page.
file(GLOB_RECURSE ADDITION_DRILL_PAGE_SOURCES CONFIGURE_DEPENDS
  ${web}/console/* ${web}/site/*.js ${web}/check/*)
set(page_folder ${PROJECT_BINARY_DIR}/platform/web)
set(ADDITION_DRILL_SITE_FILES ${page_folder}/site-files)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/addition-drill.html ${ADDITION_DRILL_SITE_FILES}/index.html
    ${ADDITION_DRILL_SITE_FILES}/index.wasm ${ADDITION_DRILL_SITE_FILES}/sw.js
    ${ADDITION_DRILL_SITE_FILES}/check.html ${ADDITION_DRILL_SITE_FILES}/check.js
  COMMAND ${ADDITION_DRILL_NODE} ${web}/make_page.mjs ${ADDITION_DRILL_ESBUILD}
    ${program_folder}/index.js ${program_folder}/index.wasm ${page_folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_folder}/addition-drill.html
    ${PROJECT_BINARY_DIR}/addition-drill.html
  DEPENDS addition-drill-program ${ADDITION_DRILL_PAGE_SOURCES} ${web}/make_page.mjs
    ${web}/seal_page.mjs
  VERBATIM)
add_custom_target(addition-drill ALL DEPENDS ${PROJECT_BINARY_DIR}/addition-drill.html)
