# Cross-builds for 64-bit ARM Linux (Debian: apt-get install
# crossbuild-essential-arm64, and after `dpkg --add-architecture arm64`
# libc6-dev:arm64 libgtest-dev:arm64). The programs and the tests run here
# under qemu-user (Debian: apt-get install qemu-user-static).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triplet aarch64-linux-gnu)
set(cross_qemu qemu-aarch64-static)
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake")
