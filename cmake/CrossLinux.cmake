# What every cross build for Linux shares; its toolchain file sets first
#   CMAKE_SYSTEM_PROCESSOR  the processor, as `uname -m` names it there;
#   cross_triplet           the GNU triplet of Debian's cross compiler;
#   cross_qemu              the qemu-user program, and its options, that
#                           runs the programs and the tests here;
#   cross_qemu_also         (optional) another processor of the same
#                           programs, which their games are played on too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
# GoogleTest, built from its source for the 32-bit ARM suite, asks for C.
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The programs find their C and C++ runtimes where the cross compiler has
# them.
list(POP_FRONT cross_qemu qemu_program)
find_program(CROSS_QEMU ${qemu_program})
if(CROSS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CROSS_QEMU}" ${cross_qemu} -L /usr/${cross_triplet})
  if(cross_qemu_also)
    list(POP_FRONT cross_qemu_also qemu_program)
    set(GJEJE_EMULATOR_ALSO "${CROSS_QEMU}" ${cross_qemu_also} -L /usr/${cross_triplet})
  endif()
endif()
