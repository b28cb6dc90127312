# The toolchain of every cross build for Linux, for one row of
# tools/platforms, whose columns its preset (cmake/PlatformPresets.json)
# gives as
#   GJEJE_CROSS_MACHINE   the processor, as `uname -m` names it there;
#   GJEJE_CROSS_TRIPLET   the GNU triplet of Debian's cross compiler;
#   GJEJE_CROSS_EMULATOR  the qemu-user program that runs the programs and
#                         the tests here;
#   GJEJE_CROSS_CPUS      the processors it plays them as (-cpu), the
#                         suite's first and the games' on the others too;
#                         empty: qemu's own.
# CMake reads this file again for each check it compiles, where only the
# variables named here are set.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GJEJE_CROSS_MACHINE GJEJE_CROSS_TRIPLET GJEJE_CROSS_EMULATOR
                                         GJEJE_CROSS_CPUS)
foreach(column MACHINE TRIPLET EMULATOR)
  if(NOT GJEJE_CROSS_${column})
    message(FATAL_ERROR "cmake/CrossLinux.cmake: no GJEJE_CROSS_${column}: "
                        "a cross build takes its row of tools/platforms from its preset")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${GJEJE_CROSS_MACHINE})
set(CMAKE_LIBRARY_ARCHITECTURE ${GJEJE_CROSS_TRIPLET})
set(CMAKE_CXX_COMPILER ${GJEJE_CROSS_TRIPLET}-g++)
# GoogleTest, built from its source for a static suite, asks for C.
set(CMAKE_C_COMPILER ${GJEJE_CROSS_TRIPLET}-gcc)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The programs find their C and C++ runtimes where the cross compiler has
# them. GJEJE_QEMU is that emulator without the processor it plays as
# (-cpu), which the tests give for the row's other processors,
# GJEJE_ALSO_CPUS.
find_program(CROSS_QEMU ${GJEJE_CROSS_EMULATOR})
if(CROSS_QEMU)
  set(GJEJE_QEMU "${CROSS_QEMU}" -L /usr/${GJEJE_CROSS_TRIPLET})
  set(GJEJE_ALSO_CPUS ${GJEJE_CROSS_CPUS})
  set(cpu_option)
  if(GJEJE_ALSO_CPUS)
    list(POP_FRONT GJEJE_ALSO_CPUS cpu)
    set(cpu_option -cpu ${cpu})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GJEJE_QEMU} ${cpu_option})
endif()
