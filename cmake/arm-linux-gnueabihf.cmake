# Cross-builds for Debian's armhf, 32-bit ARM Linux with hardware floating
# point: ARMv7 code, for the Raspberry Pi 2 and later under a 32-bit system
# (Debian: apt-get install crossbuild-essential-armhf, and after `dpkg
# --add-architecture armhf` libc6-dev:armhf libgtest-dev:armhf). The
# programs and the tests run here under qemu-user as a Pi 2's Cortex-A7.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_triplet arm-linux-gnueabihf)
set(cross_qemu qemu-arm-static -cpu cortex-a7)
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake")
