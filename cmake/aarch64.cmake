# Cross build for 64-bit ARM, little-endian: Debian's aarch64-linux-gnu-g++, run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NEWEXP_CROSS_TRIPLET aarch64-linux-gnu)
set(NEWEXP_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
