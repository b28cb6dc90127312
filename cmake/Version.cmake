# The version and the moment of the latest release come from the top entry
# of debian/changelog, the one place where they are written, and are read
# here alone:
#   GJEJE_VERSION        1.0.0
#   GJEJE_RELEASE_EPOCH  the trailer's moment, in seconds since 1970 (UTC),
#                        which is also what dpkg-parsechangelog -STimestamp
#                        and so Debian's builders take for SOURCE_DATE_EPOCH
#   GJEJE_RELEASE_DATE   that moment's calendar day in UTC, YYYY-MM-DD
# The project, the manual pages, the AppStream listing and the packages take
# them from here; the scripts run `cmake -P cmake/Version.cmake`, which
# prints "VERSION EPOCH DATE".
set(changelog "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog")
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
endif()
file(STRINGS "${changelog}" top REGEX "^gjeje \\(" LIMIT_COUNT 1)
file(STRINGS "${changelog}" trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT top MATCHES "^gjeje \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog: no version in its top line: ${top}")
endif()
set(GJEJE_VERSION ${CMAKE_MATCH_1})
# " -- Name <address>  Wed, 16 Dec 2026 12:00:00 +0000"
if(NOT trailer MATCHES
   ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$"
)
  message(FATAL_ERROR "debian/changelog: no date in its top entry: ${trailer}")
endif()
# Each field, without the leading zeros that would read as octal.
set(fields mday month_name year hour minute second sign offset_hours offset_minutes)
set(index 1)
foreach(field ${fields})
  set(${field} "${CMAKE_MATCH_${index}}")
  math(EXPR index "${index} + 1")
endforeach()
foreach(field mday year hour minute second offset_hours offset_minutes)
  string(REGEX REPLACE "^0+([0-9])" "\\1" ${field} "${${field}}")
endforeach()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${month_name} month)
if(month LESS 0)
  message(FATAL_ERROR "debian/changelog: no month ${month_name}")
endif()
math(EXPR month "${month} + 1")

# Days since 1970-01-01 of a civil date, and back (Howard Hinnant's
# algorithms, for years from 1970 on): integer arithmetic alone.
set(y ${year})
set(m ${month})
if(m LESS_EQUAL 2)
  math(EXPR y "${y} - 1")
  math(EXPR m "${m} + 9")
else()
  math(EXPR m "${m} - 3")
endif()
math(EXPR era "${y} / 400")
math(EXPR yoe "${y} - ${era} * 400")
math(EXPR doy "(153 * ${m} + 2) / 5 + ${mday} - 1")
math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
math(EXPR days "${era} * 146097 + ${doe} - 719468")
math(EXPR offset "${offset_hours} * 3600 + ${offset_minutes} * 60")
if(sign STREQUAL "-")
  math(EXPR offset "0 - ${offset}")
endif()
math(EXPR GJEJE_RELEASE_EPOCH "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - ${offset}")

math(EXPR z "${GJEJE_RELEASE_EPOCH} / 86400 + 719468")
math(EXPR era "${z} / 146097")
math(EXPR doe "${z} - ${era} * 146097")
math(EXPR yoe "(${doe} - ${doe} / 1460 + ${doe} / 36524 - ${doe} / 146096) / 365")
math(EXPR doy "${doe} - (365 * ${yoe} + ${yoe} / 4 - ${yoe} / 100)")
math(EXPR mp "(5 * ${doy} + 2) / 153")
math(EXPR day "${doy} - (153 * ${mp} + 2) / 5 + 1")
if(mp LESS 10)
  math(EXPR month "${mp} + 3")
else()
  math(EXPR month "${mp} - 9")
endif()
math(EXPR year "${yoe} + ${era} * 400")
if(month LESS_EQUAL 2)
  math(EXPR year "${year} + 1")
endif()
foreach(part day month)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(GJEJE_RELEASE_DATE ${year}-${month}-${day})

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${GJEJE_VERSION} ${GJEJE_RELEASE_EPOCH} ${GJEJE_RELEASE_DATE}")
endif()
