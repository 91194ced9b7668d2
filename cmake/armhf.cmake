# Cross build for 32-bit ARMv7 with hardware floating point: Debian's arm-linux-gnueabihf-g++,
# run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(NEWEXP_CROSS_TRIPLET arm-linux-gnueabihf)
set(NEWEXP_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
