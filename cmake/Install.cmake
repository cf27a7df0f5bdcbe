# Install rules. `cmake --install` puts in place, under the chosen prefix:
#   component Runtime      bin/iniedit and the manual page iniedit(1)
#   component Development  the public headers of lines/ and ini/ (under
#                          include/iniedit, so consumers include "lines/..." and
#                          "ini/..." as the project itself does), their static
#                          libraries, the CMake package iniedit (imported targets
#                          iniedit::lines and iniedit::ini) and iniedit.pc.
# The Debian package (cmake/Packaging.cmake) holds the Runtime component only.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(INIEDIT_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/iniedit)
set(INIEDIT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/iniedit)

# --- The command and its manual page

install(TARGETS iniedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

# Installed compressed, as Debian's policy wants it; man reads either form.
# gzip -n leaves the name and time out, so equal pages give equal bytes.
find_program(INIEDIT_GZIP gzip REQUIRED)
set(INIEDIT_MANUAL_PAGE ${PROJECT_BINARY_DIR}/iniedit.1.gz)
add_custom_command(
  OUTPUT ${INIEDIT_MANUAL_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/iniedit.1 ${PROJECT_BINARY_DIR}/iniedit.1
  COMMAND ${INIEDIT_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/iniedit.1
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/iniedit.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(iniedit_manual_page ALL DEPENDS ${INIEDIT_MANUAL_PAGE})
install(FILES ${INIEDIT_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)

# --- The library

# Every header of lines/ and ini/ is public; taking them by pattern keeps new
# headers coming along without a list to maintain here.
foreach(subsystem lines ini)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${subsystem}/
    DESTINATION ${INIEDIT_INSTALL_INCLUDEDIR}/${subsystem}
    COMPONENT Development
    FILES_MATCHING PATTERN "*.h" PATTERN "*_test.h" EXCLUDE)
endforeach()

# The exported targets: their names in the package, the include root their
# consumers get (the repository root here, include/iniedit once installed), and
# the language level their headers are written in.
foreach(subsystem lines ini)
  set_target_properties(iniedit_${subsystem} PROPERTIES EXPORT_NAME ${subsystem})
  target_include_directories(iniedit_${subsystem} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${INIEDIT_INSTALL_INCLUDEDIR}>)
  target_compile_features(iniedit_${subsystem} PUBLIC cxx_std_20)
endforeach()

install(TARGETS iniedit_lines iniedit_ini
  EXPORT iniedit-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(EXPORT iniedit-targets
  NAMESPACE iniedit::
  DESTINATION ${INIEDIT_INSTALL_CMAKEDIR}
  COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/iniedit-config.cmake.in
  ${PROJECT_BINARY_DIR}/iniedit-config.cmake
  INSTALL_DESTINATION ${INIEDIT_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the interface, so only the same minor
# version counts as compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/iniedit-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/iniedit-config.cmake
  ${PROJECT_BINARY_DIR}/iniedit-config-version.cmake
  DESTINATION ${INIEDIT_INSTALL_CMAKEDIR}
  COMPONENT Development)

# The pkg-config file finds the prefix from its own place (${pcfiledir}), so it
# stays right whatever prefix `cmake --install --prefix` chooses.
file(RELATIVE_PATH INIEDIT_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/iniedit.pc.in ${PROJECT_BINARY_DIR}/iniedit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/iniedit.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)
