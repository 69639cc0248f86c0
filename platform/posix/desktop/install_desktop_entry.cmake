# Run by the install, with ENTRY (the menu entry with @PROGRAM@ for the program's path),
# PROGRAM_DIR (where the drill goes, relative to the prefix or absolute), SCRATCH (a folder of the
# build) and APPLICATIONS (where menu entries go, relative to the prefix). The path is known only
# at install time: /usr/games in the Debian package, below the prefix that `cmake --install` is
# given otherwise.
if(IS_ABSOLUTE "${PROGRAM_DIR}")
  set(program "${PROGRAM_DIR}/addition-drill")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${PROGRAM_DIR}/addition-drill")
endif()
file(READ "${ENTRY}" entry)
# The comment at its top is for this repository's readers, not for the installed entry.
string(REGEX REPLACE "^(#[^\n]*\n)+" "" entry "${entry}")
string(REPLACE "@PROGRAM@" "${program}" entry "${entry}")
file(WRITE "${SCRATCH}/addition-drill.desktop" "${entry}")
file(INSTALL "${SCRATCH}/addition-drill.desktop"
  DESTINATION "${CMAKE_INSTALL_PREFIX}/${APPLICATIONS}")
