# The build of the release's static Linux programs, for `cmake -C` (with a cross toolchain file and its
# sysroot for another CPU): the package preset's flags, Debian's hardening and -O3, with the C library,
# the C++ runtime and the terminfo library linked in. The cross stage builds and tests the same.
set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
set(NEWEXP_DPKG_BUILDFLAGS ON CACHE BOOL "" FORCE)
set(NEWEXP_STATIC_PROGRAM ON CACHE BOOL "" FORCE)
