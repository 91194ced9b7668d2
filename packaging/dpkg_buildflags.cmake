# The distribution build takes Debian's compiler and linker flags from dpkg-buildflags, with every
# hardening feature on (bind now, fortified functions, the stack protector, relro; PIE is the
# compiler's default). The build type's own flags (Release: -O3 -DNDEBUG) come after them.
find_program(NEWEXP_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
if(NOT NEWEXP_DPKG_BUILDFLAGS_PROGRAM)
  message(FATAL_ERROR "NEWEXP_DPKG_BUILDFLAGS needs dpkg-buildflags (Debian package dpkg-dev)")
endif()
# A cross build takes the flags of the CPU it builds for.
set(host_arch)
if(NEWEXP_CROSS_TRIPLET)
  execute_process(COMMAND dpkg-architecture -t ${NEWEXP_CROSS_TRIPLET} -qDEB_HOST_ARCH OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(host_arch DEB_HOST_ARCH=${arch})
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}" ${host_arch}
            ${NEWEXP_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE NEWEXP_DPKG_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${NEWEXP_DPKG_CPPFLAGS} ${NEWEXP_DPKG_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${NEWEXP_DPKG_LDFLAGS}")
