# Cross-builds for Debian's armel, 32-bit ARM Linux of the oldest kind
# (ARMv5TE code, soft-float calls): what the ARMv6 processor of the first
# Raspberry Pi and the Pi Zero runs, and every later one too, where
# Debian's armhf C library is ARMv7 code (Debian: apt-get install
# crossbuild-essential-armel, whose own C library the static program
# takes). Named armv6l, as `uname -m` on those Pis says: the static program
# of the tarball for all of them. It runs here under qemu-user as the Pi
# 1's ARM1176, and its games as a Pi 2's Cortex-A7 too.
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(cross_triplet arm-linux-gnueabi)
set(cross_qemu qemu-arm-static -cpu arm1176)
set(cross_qemu_also qemu-arm-static -cpu cortex-a7)
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake")
