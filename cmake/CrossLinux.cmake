# What every cross build for Linux shares; its toolchain file sets first
#   CMAKE_SYSTEM_PROCESSOR  the processor, as `uname -m` names it there;
#   cross_triplet           the GNU triplet of Debian's cross compiler;
#   cross_qemu              the qemu-user program, and its options, that
#                           runs the programs and the tests here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The programs find their C and C++ runtimes where the cross compiler has
# them.
list(POP_FRONT cross_qemu qemu_program)
find_program(CROSS_QEMU ${qemu_program})
if(CROSS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CROSS_QEMU}" ${cross_qemu} -L /usr/${cross_triplet})
endif()
