# The program in a web page: the one HTML file that plays from disk, with page, script and
# WebAssembly together. Included from the top folder, which owns the program's target; the
# scripts, the link options and the seal below serve the site's page too (CMakeLists.txt here).
set(web ${CMAKE_CURRENT_LIST_DIR})

# The console window's scripts in the order they run: its text and its rules, which need no page,
# its log, its keypad, and the window that draws them and brings them keys; then the page's
# start-up.
set(ADDITION_DRILL_SCRIPTS ${web}/console_text.js ${web}/console_rules.js ${web}/console_log.js
  ${web}/console_keypad.js ${web}/console_window.js ${web}/start_up.js)

# Node runs the steps after linking: the content security policy and the service worker.
find_program(ADDITION_DRILL_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(ADDITION_DRILL_SEAL ${web}/seal_page.mjs)

# The drill's reads and its pause wait on the page through Asyncify. Only the calls of the
# terminal and the clock wait, never a call through a pointer, so only their callers are rewritten.
set(ADDITION_DRILL_PAGE_LINK_OPTIONS
  -sASYNCIFY=1
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sENVIRONMENT=web
  -sMINIFY_HTML=0
  -sFILESYSTEM=0
  -sMALLOC=emmalloc
  -sTOTAL_STACK=1048576
  -sINITIAL_MEMORY=4194304
  -sEXPORTED_FUNCTIONS=_main
  -sEXPORTED_RUNTIME_METHODS=ccall
  -sINCOMING_MODULE_JS_API=noInitialRun,onRuntimeInitialized,instantiateWasm)
# SHELL: keeps the repeated option.
foreach(script ${ADDITION_DRILL_SCRIPTS})
  list(APPEND ADDITION_DRILL_PAGE_LINK_OPTIONS "SHELL:--pre-js ${script}")
endforeach()

# The one file carries its look inside it, so that it needs nothing beside it, and is sealed by a
# policy that names its inline script and style by their hashes, which only the linked file has.
file(READ ${web}/console_window.css ADDITION_DRILL_CONSOLE_STYLE)
set(ADDITION_DRILL_PAGE_HEAD "<style>\n${ADDITION_DRILL_CONSOLE_STYLE}</style>")
set(one_file_page ${PROJECT_BINARY_DIR}/platform/web/one_file_page.html)
configure_file(${web}/page.html ${one_file_page} @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web}/console_window.css)

add_executable(addition-drill main.cpp)
target_link_libraries(addition-drill PRIVATE drill platform)
set_target_properties(addition-drill PROPERTIES
  SUFFIX .html
  LINK_DEPENDS "${one_file_page};${ADDITION_DRILL_SCRIPTS};${ADDITION_DRILL_SEAL}")
target_link_options(addition-drill PRIVATE ${ADDITION_DRILL_PAGE_LINK_OPTIONS} -sSINGLE_FILE=1
  --shell-file ${one_file_page})
add_custom_command(TARGET addition-drill POST_BUILD
  COMMAND ${ADDITION_DRILL_NODE} ${ADDITION_DRILL_SEAL} one-file $<TARGET_FILE:addition-drill>
  VERBATIM)
