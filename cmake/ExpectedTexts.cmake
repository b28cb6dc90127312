# What the tests, the fuzz target and the benchmarks share: the fixtures of
# fixtures/ (the in-memory streams, the transcripts), and the tests' copy of
# the game's texts, tests/texts.json, as a C++ header, expected_texts.hpp,
# written at configure time into the build tree, anew when the file
# changes. gjeje_fixtures(TARGET) puts both on TARGET's include path.
# Included from the top, so that every folder below sees its variables.
include_guard(GLOBAL)

set(_texts_json "${PROJECT_SOURCE_DIR}/tests/texts.json")
set(_texts_dir "${PROJECT_BINARY_DIR}/expected-texts")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_texts_json}")
file(READ "${_texts_json}" _texts)

# A C++ string literal of a text that is plain printable ASCII, as every
# text of the game is; anything else stops the configure, naming the text.
function(_expected_literal out name text)
  if(NOT text MATCHES "^[ -~]*$")
    message(FATAL_ERROR "tests/texts.json: ${name} holds more than printable ASCII")
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The prompt alone, each line with its line end, and the chances line's
# two pieces around the number.
set(_texts_lines "")
foreach(_name prompt smaller bigger loss win)
  string(JSON _text GET "${_texts}" game ${_name})
  _expected_literal(_literal ${_name} "${_text}")
  if(NOT _name STREQUAL "prompt")
    string(REGEX REPLACE "\"$" "\\\\n\"" _literal "${_literal}")
    string(APPEND _name "_line")
  endif()
  string(APPEND _texts_lines "inline constexpr const char* ${_name} = ${_literal};\n")
endforeach()
set(_piece 0)
foreach(_name chances_head chances_tail)
  string(JSON _text GET "${_texts}" game chances ${_piece})
  _expected_literal(_literal ${_name} "${_text}")
  string(APPEND _texts_lines "inline constexpr const char* ${_name} = ${_literal};\n")
  math(EXPR _piece "${_piece} + 1")
endforeach()
file(CONFIGURE OUTPUT "${_texts_dir}/expected_texts.hpp" CONTENT "#pragma once
// Written by CMake from tests/texts.json: the prompt, each line of the
// game with its line end, and the chances line's pieces.
namespace expected {
@_texts_lines@}  // namespace expected
" @ONLY)

function(gjeje_fixtures target)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/fixtures" "${_texts_dir}")
endfunction()
