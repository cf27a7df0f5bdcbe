# CPack: a Debian package of the command and its manual page (the Runtime
# component of cmake/Install.cmake), with the copyright file and changelog that
# Debian asks of every package (component Debian), installed under /usr:
#   cpack --config build/release/CPackConfig.cmake -B build/release/packages
# The library and its headers stay with `cmake --install`. The packager gives the
# Maintainer field when configuring; the default names no address, which lintian
# reports as malformed-contact.
set(INIEDIT_PACKAGE_CONTACT "iniedit maintainers"
  CACHE STRING "Maintainer field of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME iniedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${INIEDIT_PACKAGE_CONTACT})
# The summary is the manual page's NAME line, so the two always agree. Read here
# like LICENSE below, both are watched so that a change configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/doc/iniedit.1 ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/iniedit.1 INIEDIT_NAME_LINE REGEX "^iniedit \\\\- ")
string(REGEX REPLACE "^iniedit \\\\- " "" CPACK_PACKAGE_DESCRIPTION_SUMMARY "${INIEDIT_NAME_LINE}")
if(NOT CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  message(FATAL_ERROR "doc/iniedit.1 has no NAME line \"iniedit \\- ...\"")
endif()
# Wrapped by hand: Debian shows the extended description as it stands.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "iniedit FILE SECTION [KEY [VALUE]] makes one change to one INI file per run:"
  "it sets KEY to VALUE in SECTION, adding what is missing, or removes SECTION,"
  "then rewrites the file in a normal form (comments and blank lines are not"
  "kept). iniedit --del removes a single key; iniedit --get reads a value, the"
  "keys of a section or the section names. Runs on one file take turns through"
  "a file lock, and a failed save restores the file.")
# The installations of these two components are what the package holds.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};iniedit;Runtime;/"
  "${PROJECT_BINARY_DIR};iniedit;Debian;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Depends field comes from the libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A statically linked binary links no library, yet the C library inside it still
# loads its character-set modules and locale data from the installed C library at
# run time, which must be at least the version it was built with.
if(INIEDIT_STATIC)
  execute_process(COMMAND getconf GNU_LIBC_VERSION OUTPUT_VARIABLE INIEDIT_LIBC_VERSION
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "^glibc " "" INIEDIT_LIBC_VERSION "${INIEDIT_LIBC_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${INIEDIT_LIBC_VERSION})")
endif()

# --- The files of the Debian component, installed into the package alone

# The licence in Debian's machine-readable copyright format, made from LICENSE:
# its copyright holder, then its text from the first paragraph after the
# copyright line, each line indented by one space and an empty line written as
# " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE INIEDIT_LICENSE)
if(NOT INIEDIT_LICENSE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" followed by the licence text")
endif()
set(INIEDIT_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" INIEDIT_LICENSE_TEXT)
string(REPLACE "\n" "\n " INIEDIT_LICENSE_TEXT " ${INIEDIT_LICENSE_TEXT}")
string(REPLACE "\n \n" "\n .\n" INIEDIT_LICENSE_TEXT "${INIEDIT_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
  ${PROJECT_BINARY_DIR}/copyright @ONLY)

iniedit_compressed(iniedit_debian_changelog ${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog)

install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/iniedit
  COMPONENT Debian EXCLUDE_FROM_ALL)
if(INIEDIT_STATIC)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME iniedit
    COMPONENT Debian EXCLUDE_FROM_ALL)
endif()

include(CPack)
