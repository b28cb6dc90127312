# The game's texts, read from src/texts.json, where each is written once,
# for every file that quotes them: the game's own code (gjeje_texts(TARGET)
# gives TARGET each text as the string literal GJEJE_TEXT_NAME, which
# src/texts.hpp names), the manual pages and the Windows README. Each text
# is GJEJE_TEXT_NAME here too: PROMPT, SMALLER, BIGGER, CHANCES_HEAD,
# CHANCES_TAIL, LOSS and WIN. The Windows README's table of texts lines its
# second column up after the longest text: GJEJE_CELL_NAME is the text (the
# chances line with N for the number) padded to that column, and
# GJEJE_CELL_BLANK is as many spaces, for a line that goes on under the
# second column.
include_guard(GLOBAL)

set(_texts_file "${PROJECT_SOURCE_DIR}/src/texts.json")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_texts_file}")
file(READ "${_texts_file}" _texts)

# A text that C++ and groff quote as it stands: printable ASCII, no double
# quote or backslash, and no dot or apostrophe to start a groff request.
function(_gjeje_text name)
  string(JSON _text ERROR_VARIABLE _error GET "${_texts}" ${ARGN})
  if(_error)
    message(FATAL_ERROR "src/texts.json: no text ${ARGN}: ${_error}")
  endif()
  if(NOT _text MATCHES "^[ -~]*$" OR _text MATCHES "[\"\\\\]" OR _text MATCHES "^[.']")
    message(FATAL_ERROR "src/texts.json: ${ARGN} \"${_text}\" holds more than printable ASCII, "
                        "a double quote or a backslash, or starts with a dot or an apostrophe")
  endif()
  set(GJEJE_TEXT_${name} "${_text}" PARENT_SCOPE)
  set(_gjeje_text_names ${_gjeje_text_names} ${name} PARENT_SCOPE)
endfunction()
set(_gjeje_text_names "")
_gjeje_text(PROMPT prompt)
_gjeje_text(SMALLER smaller)
_gjeje_text(BIGGER bigger)
_gjeje_text(CHANCES_HEAD chances 0)
_gjeje_text(CHANCES_TAIL chances 1)
_gjeje_text(LOSS loss)
_gjeje_text(WIN win)

set(_cells PROMPT SMALLER BIGGER CHANCES LOSS WIN)
set(GJEJE_CELL_CHANCES "${GJEJE_TEXT_CHANCES_HEAD}N${GJEJE_TEXT_CHANCES_TAIL}")
set(_width 0)
foreach(_name IN LISTS _cells)
  if(NOT _name STREQUAL "CHANCES")
    set(GJEJE_CELL_${_name} "${GJEJE_TEXT_${_name}}")
  endif()
  string(LENGTH "${GJEJE_CELL_${_name}}" _length)
  if(_length GREATER _width)
    set(_width ${_length})
  endif()
endforeach()
# Two spaces at least between a text and its meaning.
math(EXPR _width "${_width} + 2")
string(REPEAT " " ${_width} GJEJE_CELL_BLANK)
foreach(_name IN LISTS _cells)
  string(LENGTH "${GJEJE_CELL_${_name}}" _length)
  math(EXPR _pad "${_width} - ${_length}")
  string(REPEAT " " ${_pad} _spaces)
  string(APPEND GJEJE_CELL_${_name} "${_spaces}")
endforeach()

# Given as definitions rather than written into a header of the build tree,
# so that the compiler reads the texts where they have always been, in
# src/texts.hpp, and the programs' debug information names that file.
function(gjeje_texts target)
  foreach(_name IN LISTS _gjeje_text_names)
    target_compile_definitions(${target} PRIVATE "GJEJE_TEXT_${_name}=\"${GJEJE_TEXT_${_name}}\"")
  endforeach()
endfunction()
