# Hardening and reproducibility for every target.
#
# A Release build for Linux gets the protections a distribution builds with
# (dpkg-buildflags with hardening=+all): fortified functions, a strong stack
# protector, stack clash and control-flow protection, PIE, full RELRO and
# immediate binding. Every build keeps its source path out of the binaries,
# and the Windows program carries no link time, so that two builds of the
# same commit give the same bytes wherever they ran.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

if(NOT MSVC)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
endif()

if(WIN32 AND NOT MSVC)
  add_link_options(-Wl,--no-insert-timestamp)
elseif(UNIX)
  set(release "$<CONFIG:Release>")
  # Some compilers predefine their own level; this one is Debian's.
  add_compile_options("$<${release}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${release}:-fstack-protector-strong>")
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "has${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      add_compile_options("$<${release}:${flag}>")
    endif()
  endforeach()
  add_link_options("$<${release}:LINKER:-z,relro,-z,now>")

  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
