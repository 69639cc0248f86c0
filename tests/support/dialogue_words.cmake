# The drill's words for the tests in C++: tests/support/dialogue.json made into a header of string
# literals, dialogue_words.hpp, that the target dialogue-words gives its users. The header is made
# again whenever the file changes.
set(words_file ${CMAKE_CURRENT_LIST_DIR}/dialogue.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${words_file})
file(READ ${words_file} words_json)
string(JSON words_count LENGTH "${words_json}")
math(EXPR words_last "${words_count} - 1")
set(words_literals "")
foreach(index RANGE ${words_last})
  string(JSON name MEMBER "${words_json}" ${index})
  if(name STREQUAL "ABOUT") # the file's own note to its reader
    continue()
  endif()
  string(JSON kind TYPE "${words_json}" ${name})
  # A list is its items one after another.
  if(kind STREQUAL "ARRAY")
    set(text "")
    string(JSON items LENGTH "${words_json}" ${name})
    math(EXPR last_item "${items} - 1")
    foreach(item RANGE ${last_item})
      string(JSON piece GET "${words_json}" ${name} ${item})
      string(APPEND text "${piece}")
    endforeach()
  else()
    string(JSON text GET "${words_json}" ${name})
  endif()
  if(text MATCHES "\\)words\"")
    message(FATAL_ERROR "${words_file}: ${name} holds the end of a raw string literal")
  endif()
  string(APPEND words_literals "inline constexpr const char* ${name} = R\"words(${text})words\";\n")
endforeach()
set(words_folder ${PROJECT_BINARY_DIR}/tests/dialogue_words)
file(CONFIGURE OUTPUT ${words_folder}/tests/support/dialogue_words.hpp CONTENT [[
// Made by tests/support/dialogue_words.cmake from tests/support/dialogue.json: change that file.
#pragma once

namespace dialogue::words {

@words_literals@
} // namespace dialogue::words
]] @ONLY)
add_library(dialogue-words INTERFACE)
target_include_directories(dialogue-words INTERFACE ${words_folder})
