# What is installed besides the program, and the Debian package that CPack makes of it
# (cpack -G DEB, or the "package" workflow preset for the distribution build).

# The manual page and the Debian changelog are installed compressed, as Debian's policy asks; gzip -n
# leaves out the name and the time, so that the same sources give the same files.
find_program(NEWEXP_GZIP_PROGRAM gzip REQUIRED)
set(NEWEXP_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/debian)
configure_file(doc/newexp.1.in ${PROJECT_BINARY_DIR}/newexp.1 @ONLY)
configure_file(${NEWEXP_PACKAGING}/changelog ${PROJECT_BINARY_DIR}/changelog COPYONLY)
add_custom_command(OUTPUT newexp.1.gz changelog.gz
  COMMAND ${NEWEXP_GZIP_PROGRAM} -9 -n -k -f newexp.1 changelog
  DEPENDS ${PROJECT_BINARY_DIR}/newexp.1 ${PROJECT_BINARY_DIR}/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
add_custom_target(compressed_documents ALL DEPENDS newexp.1.gz changelog.gz)

# The changelog's latest entry is the version of project().
file(STRINGS ${NEWEXP_PACKAGING}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^newexp \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "The latest entry of packaging/debian/changelog is not version ${PROJECT_VERSION} of "
                      "project(): add an entry for it (its first line: ${changelog_top})")
endif()
# So is CHANGES.md's, the users' change log.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGES.md changes_top REGEX "^## " LIMIT_COUNT 1)
if(NOT changes_top MATCHES "^## ${PROJECT_VERSION} ")
  message(FATAL_ERROR "The latest entry of CHANGES.md is not version ${PROJECT_VERSION} of project(): add one "
                      "(its first heading: ${changes_top})")
endif()

install(TARGETS newexp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/newexp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${NEWEXP_PACKAGING}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The bash completion, where bash-completion looks for it by the program's name.
install(FILES ${PROJECT_SOURCE_DIR}/completion/newexp.bash RENAME newexp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_PACKAGE_NAME newexp)
set(CPACK_PACKAGE_VENDOR "newexp")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
if(NOT CPACK_PACKAGE_CONTACT)
  set(CPACK_PACKAGE_CONTACT "newexp maintainers <newexp@example.org>")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A tool for players of the game, not a game: /usr/bin and manual section 1, on every user's PATH.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's lines of the extended description are at most 80 columns; these stay within 72.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "For every level in a range from 2 to 50, newexp prints the experience a\n"
  "character of Tarvonel, a multi-user text role-playing game, needs to\n"
  "reach it, exact to the last digit, for any of its 15 classes and 11\n"
  "races. It runs on its own 80x25 text screen in the terminal, with a line\n"
  "editor for every entry, or as text through pipes.")
# The same commit makes the same package at any time: cpack gives the files the time of
# SOURCE_DATE_EPOCH, found when it runs (cmake/source_date_epoch.cmake), and every folder 0755 whatever
# the umask. Only the modes of the .deb's three ar members follow the umask (the release runs cpack
# under umask 022).
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY CONTENT [[
include("@PROJECT_SOURCE_DIR@/cmake/source_date_epoch.cmake")
newexp_source_date_epoch("@PROJECT_SOURCE_DIR@" epoch)
if(epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
]])
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/folder_modes.cmake)
include(CPack)
