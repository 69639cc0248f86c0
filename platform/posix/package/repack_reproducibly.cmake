# Run by CPack on each Debian package it has made, to make it again with dpkg-deb, so that a
# package built twice from one commit is the same bytes: CPack dates the package's members, its
# compressed archives and its control files by the clock, and gives its folders the modes the
# umask leaves, and counts its installed size by the space its files took where it staged them.
# dpkg-deb dates them all by SOURCE_DATE_EPOCH (CPACK_ADDITION_DRILL_DATE), no later than it; here
# every folder and program is given 0755 and every other file 0644, and the size is counted from
# the files alone.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true "${tree}/*")
  foreach(path IN ITEMS "${tree}" LISTS paths)
    if(IS_SYMLINK "${path}")
      continue()
    endif()
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
    if(not_executable)
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    else()
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  # CPack's Installed-Size is the space its files take on the file system it staged them on: on
  # a tmpfs, whose folders take none, less than on a disc. Worked out again as dpkg-gencontrol
  # does, from the files alone: each file's size in KiB, rounded up, and 1 for anything else.
  set(kibibytes 0)
  foreach(path IN LISTS paths)
    string(FIND "${path}/" "${tree}/DEBIAN/" control_file)
    if(control_file EQUAL 0)
      continue()
    endif()
    if(IS_SYMLINK "${path}" OR IS_DIRECTORY "${path}")
      math(EXPR kibibytes "${kibibytes} + 1")
    else()
      file(SIZE "${path}" bytes)
      math(EXPR kibibytes "${kibibytes} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kibibytes}\n" control
    "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  file(REMOVE "${package}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CPACK_ADDITION_DRILL_DATE}
      dpkg-deb --root-owner-group --build "${tree}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
