# The program as a Windows console program: main.cpp with the drill and this folder's terminal,
# clock and console window, and the icon and version resource that Explorer shows.
add_executable(addition-drill ${PROJECT_SOURCE_DIR}/main.cpp)
target_link_libraries(addition-drill PRIVATE drill platform)

# The icon is drawn by this folder's build (installer.cmake's target icon), where the installer and
# the zip take it too.
set(ADDITION_DRILL_ICO ${PROJECT_BINARY_DIR}/platform/windows/icons/windows/addition-drill.ico)
enable_language(RC)
set(version_and_icon ${PROJECT_BINARY_DIR}/platform/windows/version_and_icon.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_and_icon.rc.in ${version_and_icon} @ONLY)
target_sources(addition-drill PRIVATE ${version_and_icon})
set_source_files_properties(${version_and_icon} PROPERTIES OBJECT_DEPENDS ${ADDITION_DRILL_ICO})
add_dependencies(addition-drill icon)
