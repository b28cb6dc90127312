# Cross-builds for 64-bit ARM Linux (Debian: apt-get install
# crossbuild-essential-arm64, and after `dpkg --add-architecture arm64`
# libc6-dev:arm64 libgtest-dev:arm64). The programs and the tests run here
# under qemu-user (Debian: apt-get install qemu-user-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The programs find their C and C++ runtimes where the cross compiler has
# them.
find_program(QEMU_AARCH64 qemu-aarch64-static)
if(QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_AARCH64}" -L /usr/aarch64-linux-gnu)
endif()
