# Shared by the cross toolchain files: Debian's cross compiler for NEWEXP_CROSS_TRIPLET, the foreign
# architecture's libraries in /usr/lib/NEWEXP_CROSS_MULTIARCH (dpkg --add-architecture; the triplet
# unless set), and qemu user-mode emulation to run what is built (the unit tests' discovery included).
if(NOT NEWEXP_CROSS_MULTIARCH)
  set(NEWEXP_CROSS_MULTIARCH ${NEWEXP_CROSS_TRIPLET})
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${NEWEXP_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${NEWEXP_CROSS_MULTIARCH})

# Nothing of the build machine's own architecture may be found; programs (python3) may be.
set(CMAKE_FIND_ROOT_PATH /usr/${NEWEXP_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime package libtinfo6 has no unversioned link name (that comes with libncurses-dev).
set(TINFO_LIBRARY /usr/lib/${NEWEXP_CROSS_MULTIARCH}/libtinfo.so.6 CACHE FILEPATH "terminfo library")

# The cross C library (/usr/TRIPLET/lib) is put before the multiarch one that the foreign libc6
# installs: the emulator's -L prefix alone can load a mismatched pair and abort.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${NEWEXP_CROSS_QEMU} -L /usr/${NEWEXP_CROSS_TRIPLET} -E LD_LIBRARY_PATH=/usr/${NEWEXP_CROSS_TRIPLET}/lib)
