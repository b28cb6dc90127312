# The version and the day of the latest release come from the top heading
# of NEWS, "* gjeje 1.0.0, 2026-12-16", the one place where they are
# written, and are read here alone:
#   GJEJE_VERSION        1.0.0
#   GJEJE_RELEASE_DATE   2026-12-16
#   GJEJE_RELEASE_EPOCH  that day at 12:00 UTC, in seconds since 1970: the
#                        moment that every file of the release carries,
#                        and the same calendar day in nearly every zone
# The project, the manual pages, the AppStream listing and the archives
# take them from here; the scripts run `cmake -P cmake/Version.cmake`,
# which prints "VERSION EPOCH DATE". The Debian packaging's own entry, with
# its revision, is debian/changelog's, which the source tarball leaves out.
set(news "${CMAKE_CURRENT_LIST_DIR}/../NEWS")
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${news}")
endif()
file(STRINGS "${news}" top REGEX "^\\* gjeje " LIMIT_COUNT 1)
if(NOT top MATCHES "^\\* gjeje ([0-9]+\\.[0-9]+\\.[0-9]+), (([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))$")
  message(FATAL_ERROR "NEWS: its first release heading is not \"* gjeje X.Y.Z, YYYY-MM-DD\": ${top}")
endif()
set(GJEJE_VERSION ${CMAKE_MATCH_1})
set(GJEJE_RELEASE_DATE ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_3})
set(month ${CMAKE_MATCH_4})
set(mday ${CMAKE_MATCH_5})
# Without the leading zeros that would read as octal.
foreach(field year month mday)
  string(REGEX REPLACE "^0+([0-9])" "\\1" ${field} "${${field}}")
endforeach()
set(month_days 31 28 31 30 31 30 31 31 30 31 30 31)
math(EXPR by4 "${year} % 4")
math(EXPR by100 "${year} % 100")
math(EXPR by400 "${year} % 400")
if(month EQUAL 2 AND ((by4 EQUAL 0 AND NOT by100 EQUAL 0) OR by400 EQUAL 0))
  set(last 29)
elseif(month GREATER_EQUAL 1 AND month LESS_EQUAL 12)
  math(EXPR index "${month} - 1")
  list(GET month_days ${index} last)
else()
  set(last 0)
endif()
if(year LESS 1970 OR mday LESS 1 OR mday GREATER last)
  message(FATAL_ERROR "NEWS: ${GJEJE_RELEASE_DATE}, the day of its first release, is no day from 1970 on")
endif()

# Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm):
# integer arithmetic alone.
if(month LESS_EQUAL 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 9")
else()
  math(EXPR month "${month} - 3")
endif()
math(EXPR era "${year} / 400")
math(EXPR yoe "${year} - ${era} * 400")
math(EXPR doy "(153 * ${month} + 2) / 5 + ${mday} - 1")
math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
math(EXPR GJEJE_RELEASE_EPOCH "(${era} * 146097 + ${doe} - 719468) * 86400 + 12 * 3600")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${GJEJE_VERSION} ${GJEJE_RELEASE_EPOCH} ${GJEJE_RELEASE_DATE}")
endif()
