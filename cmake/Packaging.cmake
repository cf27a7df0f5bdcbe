# CPack: a Debian package of the command and its manual page (the Runtime
# component of cmake/Install.cmake), installed under /usr:
#   cpack --config build/release/CPackConfig.cmake -B build/release/packages
# The library and its headers stay with `cmake --install`.
set(INIEDIT_PACKAGE_CONTACT "iniedit maintainers"
  CACHE STRING "Maintainer field of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME iniedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${INIEDIT_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set a key or remove a section in an INI file")
# Wrapped by hand: Debian shows the extended description as it stands.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "iniedit FILE SECTION [KEY [VALUE]] makes one change to one INI file per run:"
  "it sets KEY to VALUE in SECTION, adding what is missing, or removes SECTION,"
  "then rewrites the file in a normal form (comments and blank lines are not"
  "kept). Runs on one file take turns through a file lock, and a failed save"
  "restores the file.")
# Only the command and its manual page: the installation of that one component
# is what the package holds.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};iniedit;Runtime;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Depends field comes from the libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
