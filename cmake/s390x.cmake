# Cross build for 64-bit IBM Z, big-endian: Debian's s390x-linux-gnu-g++, run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(NEWEXP_CROSS_TRIPLET s390x-linux-gnu)
set(NEWEXP_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
