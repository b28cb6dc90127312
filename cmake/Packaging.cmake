# What `cmake --install` puts where, in a plain prefix layout, and the
# `archive` target that packs it: a .tar.gz on Linux, for Windows a .zip
# made for players (the .exe, README.txt and LICENSE.txt, with CR LF line
# ends for Notepad) and the installer. The Debian package is made by
# debian/ (make packages).

if(WIN32)
  install(TARGETS gjeje RUNTIME DESTINATION .)
  configure_file(windows/README.txt README.txt NEWLINE_STYLE CRLF @ONLY)
  configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/README.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt"
          DESTINATION .)
  set(archive_top gjeje-${PROJECT_VERSION}-windows-x86_64)
  set(archive_file ${archive_top}.zip)
  set(archive_inputs windows/README.txt LICENSE)
else()
  install(TARGETS gjeje RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES README.md LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  string(TOLOWER "gjeje-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}"
                 archive_top)
  set(archive_file ${archive_top}.tar.gz)
  set(archive_inputs README.md LICENSE man/gjeje.6.in man/sq/gjeje.6.in desktop/gjeje.desktop
                     desktop/gjeje.svg desktop/gjeje.metainfo.xml.in)
  if(GJEJE_STATIC)
    # The static program holds the GNU C Library, whose licence travels with
    # it: its text, Debian's copyright file and where its source is. The
    # source is that of the libc.a the compiler links, which a cross
    # compiler takes from its own cross package, built from glibc (as its
    # Built-Using says), not from the architecture's libc6-dev.
    execute_process(
      COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libc.a
      OUTPUT_VARIABLE libc_archive
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${libc_archive}" libc_archive)
    execute_process(
      COMMAND dpkg-query -S "${libc_archive}"
      OUTPUT_VARIABLE libc_owner
      RESULT_VARIABLE status)
    if(status EQUAL 0 AND libc_owner MATCHES "^([^:, ]+(:[a-z0-9]+)?): ")
      execute_process(
        COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version} \${Built-Using}" "${CMAKE_MATCH_1}"
        OUTPUT_VARIABLE libc_source
        RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0 OR NOT libc_source MATCHES "^glibc ([^ ]+)|glibc \\(= ([^)]+)\\)")
      message(FATAL_ERROR "The static program's notice names the C library's Debian source: "
                          "no Debian package built from glibc holds ${libc_archive}")
    endif()
    set(GJEJE_LIBC_VERSION ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
    set(GJEJE_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
    configure_file(cmake/glibc-notice.txt.in glibc/NOTICE @ONLY)
    # The same version for the armhf Debian package's Built-Using.
    file(WRITE "${PROJECT_BINARY_DIR}/glibc/VERSION" "${GJEJE_LIBC_VERSION}\n")
    set(glibc_docs "${PROJECT_BINARY_DIR}/glibc/NOTICE" /usr/share/common-licenses/LGPL-2.1
                   /usr/share/doc/libc6/copyright)
    install(FILES ${glibc_docs} DESTINATION "${CMAKE_INSTALL_DOCDIR}/glibc")
    list(APPEND archive_inputs cmake/glibc-notice.txt.in)
  endif()
endif()
# NEWS gives every member its time; the texts are in the manual
# pages and the Windows README.
list(APPEND archive_inputs NEWS src/texts.json)
list(TRANSFORM archive_inputs PREPEND "${PROJECT_SOURCE_DIR}/")

# The installed tree, stripped, packed with the same bytes on every run.
find_package(Python3 COMPONENTS Interpreter)
add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/${archive_file}"
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/release/archive.py" install "${CMAKE_COMMAND}"
          "${PROJECT_BINARY_DIR}" "${PROJECT_BINARY_DIR}/${archive_file}" ${archive_top}
          "${PROJECT_SOURCE_DIR}"
  DEPENDS gjeje ${archive_inputs} "${PROJECT_SOURCE_DIR}/release/archive.py"
  COMMENT "Packing ${archive_file}"
  VERBATIM)
# The Windows tests play the .exe from the .zip, so there it is always built,
# and with it the installer, made from the very files the .zip was packed
# from.
if(WIN32)
  find_program(WIXL wixl REQUIRED)
  find_program(FAKETIME faketime REQUIRED)
  set(GJEJE_MSI "${PROJECT_BINARY_DIR}/${archive_top}.msi")
  add_custom_command(
    OUTPUT "${GJEJE_MSI}"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/release/msi.py" "${PROJECT_BINARY_DIR}/archive-stage"
            "${PROJECT_BINARY_DIR}/gjeje.ico" ${PROJECT_VERSION} "${GJEJE_MSI}"
    DEPENDS "${PROJECT_BINARY_DIR}/${archive_file}" "${PROJECT_SOURCE_DIR}/windows/gjeje.wxs"
            "${PROJECT_SOURCE_DIR}/release/msi.py" "${PROJECT_SOURCE_DIR}/release/archive.py"
    COMMENT "Building ${archive_top}.msi"
    VERBATIM)
  add_custom_target(archive ALL DEPENDS "${PROJECT_BINARY_DIR}/${archive_file}" "${GJEJE_MSI}")
else()
  add_custom_target(archive DEPENDS "${PROJECT_BINARY_DIR}/${archive_file}")
endif()
set(GJEJE_ARCHIVE "${PROJECT_BINARY_DIR}/${archive_file}")
set(GJEJE_ARCHIVE_TOP ${archive_top})
