# The program's icon, and the Windows Installer package that puts the program in
# Program Files with a Start menu shortcut and an uninstall entry.

# The icon, made from the one drawing with the rest of the platforms' icons.
set(ADDITION_DRILL_ICO ${CMAKE_CURRENT_BINARY_DIR}/icons/windows/addition-drill.ico)
add_custom_command(OUTPUT ${ADDITION_DRILL_ICO}
  COMMAND ${PROJECT_SOURCE_DIR}/tools/make-icons ${CMAKE_CURRENT_BINARY_DIR}/icons windows
  DEPENDS ${PROJECT_SOURCE_DIR}/icon/addition-drill.svg ${PROJECT_SOURCE_DIR}/tools/make-icons
  VERBATIM)
add_custom_target(icon DEPENDS ${ADDITION_DRILL_ICO})

find_program(WIXL_PROGRAM wixl REQUIRED)
# Debian's own python, which has the gi bindings of libmsi that date and number the package, and
# makes the zip.
find_program(ADDITION_DRILL_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# The program as the zip and the package hold it, stripped once for both: a second strip would
# date the program anew.
# Named by its full path wherever it is used: a relative one is taken for another file, and the
# targets that use it then make it each on its own, at once in a parallel build.
set(ADDITION_DRILL_STRIPPED_EXE ${CMAKE_CURRENT_BINARY_DIR}/installer/addition-drill.exe)
add_custom_command(OUTPUT ${ADDITION_DRILL_STRIPPED_EXE}
  COMMAND ${CMAKE_COMMAND} -E make_directory installer
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ADDITION_DRILL_SOURCE_DATE_EPOCH}
    ${CMAKE_STRIP} -o ${ADDITION_DRILL_STRIPPED_EXE} $<TARGET_FILE:addition-drill>
  DEPENDS addition-drill
  VERBATIM)
add_custom_target(installer-files
  DEPENDS ${ADDITION_DRILL_STRIPPED_EXE} ${CMAKE_CURRENT_BINARY_DIR}/addition-drill.txt
    ${ADDITION_DRILL_ICO})
add_dependencies(installer-files manual icon)

# addition_drill_msi(TARGET OUTPUT VERSION [MANUAL]): the package at OUTPUT, numbered VERSION
# (major.minor.build), made by TARGET, with the built manual or the one given. The tests make an
# older one to upgrade from, and one of the same version with another manual.
function(addition_drill_msi target output version)
  set(windows ${PROJECT_SOURCE_DIR}/platform/windows)
  set(files ${PROJECT_BINARY_DIR}/platform/windows)
  # Called from the tests' folder too, where the variables of this one are not set.
  set(stripped ${files}/installer/addition-drill.exe)
  set(manual ${files}/addition-drill.txt)
  if(ARGC GREATER 3)
    set(manual ${ARGV3})
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${ADDITION_DRILL_SYSTEM_PYTHON} ${windows}/make_msi.py ${WIXL_PROGRAM}
      ${windows}/addition-drill.wxs ${version} ${stripped}
      ${manual} ${files}/icons/windows/addition-drill.ico ${output}
      "${ADDITION_DRILL_SOURCE_DATE_EPOCH}"
    DEPENDS ${windows}/make_msi.py ${windows}/addition-drill.wxs
      ${stripped} ${manual}
      ${files}/icons/windows/addition-drill.ico
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  add_dependencies(${target} installer-files)
endfunction()

# The package is numbered major.minor.build, as Windows Installer compares versions.
addition_drill_msi(msi ${PROJECT_BINARY_DIR}/addition-drill-${PROJECT_VERSION}-windows-x86_64.msi
  ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)

# The zip, which holds the program and its manual at its top, in that order, dated as the
# package is.
set(ADDITION_DRILL_ZIP ${PROJECT_BINARY_DIR}/addition-drill-${PROJECT_VERSION}-windows-x86_64.zip)
add_custom_command(OUTPUT ${ADDITION_DRILL_ZIP}
  COMMAND ${ADDITION_DRILL_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/tools/make-zip ${ADDITION_DRILL_ZIP}
    "${ADDITION_DRILL_SOURCE_DATE_EPOCH}"
    addition-drill.exe=installer/addition-drill.exe addition-drill.txt=addition-drill.txt
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make-zip ${ADDITION_DRILL_STRIPPED_EXE}
    ${CMAKE_CURRENT_BINARY_DIR}/addition-drill.txt
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  VERBATIM)
add_custom_target(zip ALL DEPENDS ${ADDITION_DRILL_ZIP})
add_dependencies(zip installer-files)
