# Shared by the cross toolchain files: Debian's cross compiler for NEWEXP_CROSS_TRIPLET with its own C
# library in /usr/NEWEXP_CROSS_TRIPLET, the foreign terminfo library and GoogleTest unpacked or built in
# NEWEXP_CROSS_SYSROOT (tests/cross/run makes it), and qemu user-mode emulation to run what is built (the
# unit tests' discovery included). Nothing of a foreign architecture is installed on the build machine.
if(NOT NEWEXP_CROSS_MULTIARCH)
  set(NEWEXP_CROSS_MULTIARCH ${NEWEXP_CROSS_TRIPLET})
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${NEWEXP_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${NEWEXP_CROSS_MULTIARCH})
# Try-compiles (GoogleTest's configure among them) see the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NEWEXP_CROSS_SYSROOT)

# Nothing of the build machine's own architecture may be found; programs (python3) may be.
set(CMAKE_FIND_ROOT_PATH ${NEWEXP_CROSS_SYSROOT} /usr/${NEWEXP_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NEWEXP_CROSS_SYSROOT)
  # The foreign ncurses headers come before the build machine's, and the runtime library is linked by its
  # file name: the unversioned link name in the package points at an absolute path of the build machine.
  set(CMAKE_CXX_FLAGS_INIT "-isystem ${NEWEXP_CROSS_SYSROOT}/usr/include")
  set(TINFO_LIBRARY ${NEWEXP_CROSS_SYSROOT}/lib/${NEWEXP_CROSS_MULTIARCH}/libtinfo.so.6 CACHE FILEPATH
      "terminfo library")
  set(library_path_tail :${NEWEXP_CROSS_SYSROOT}/lib/${NEWEXP_CROSS_MULTIARCH})
endif()

# The cross C library (/usr/TRIPLET/lib) is the one the program runs with; the sysroot adds libtinfo.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${NEWEXP_CROSS_QEMU} -L /usr/${NEWEXP_CROSS_TRIPLET}
    -E LD_LIBRARY_PATH=/usr/${NEWEXP_CROSS_TRIPLET}/lib${library_path_tail})
