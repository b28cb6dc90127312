# What `cmake --install` puts where, and the packages CPack makes of it:
# on Linux a Debian package and a .tar.gz, for Windows a .zip.

set(GJEJE_MAINTAINER "gjeje developers <gjeje@example.org>"
    CACHE STRING "Maintainer named in the packages")

if(WIN32)
  # A Windows player unpacks the .zip and finds the program beside its README.
  install(TARGETS gjeje RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  install(TARGETS gjeje RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_PACKAGE_NAME gjeje)
set(CPACK_PACKAGE_VENDOR "gjeje developers")
set(CPACK_PACKAGE_CONTACT "${GJEJE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number-guessing game for the console, in Albanian")
set(CPACK_PACKAGE_DESCRIPTION
    "gjeje draws a secret number from 1 to 100 and gives the player ten chances to find it, \
with a hint after each wrong guess. Its texts are in Albanian, in plain ASCII.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GJEJE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
