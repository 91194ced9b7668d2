# Cross build for 32-bit x86, where double arithmetic runs in x87 registers (FLT_EVAL_METHOD 2):
# Debian's i686-linux-gnu-g++, run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NEWEXP_CROSS_TRIPLET i686-linux-gnu)
set(NEWEXP_CROSS_MULTIARCH i386-linux-gnu)  # Debian's i386 libraries
set(NEWEXP_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
