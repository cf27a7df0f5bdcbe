# Install rules. `cmake --install` puts in place, under the chosen prefix:
#   component Runtime      bin/iniedit and the manual page iniedit(1)
#   component Development  the public headers (include/iniedit, included as
#                          "iniedit/..." by consumers and the project alike),
#                          the static libraries, the CMake package iniedit
#                          (imported targets iniedit::base, ::files, ::lines and
#                          ::ini) and iniedit.pc.
# The Debian package (cmake/Packaging.cmake) holds the Runtime component and
# Debian's own files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(INIEDIT_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/iniedit)
set(INIEDIT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/iniedit)

# iniedit_compressed(TARGET SOURCE NAME): the target TARGET, built by default,
# writes SOURCE compressed to NAME.gz in the build tree, as Debian's policy wants
# documentation installed (readers take either form). gzip -n leaves the name and
# time out, so equal files give equal bytes.
find_program(INIEDIT_GZIP gzip REQUIRED)
function(iniedit_compressed target source name)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/${name}
    COMMAND ${INIEDIT_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${PROJECT_BINARY_DIR}/${name}.gz)
endfunction()

# --- The command and its manual page

install(TARGETS iniedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
# A stripped installation (--strip, and so the Debian package) also drops the
# .comment section, the compilers' version notes, which strip keeps. Like the
# symbols it is never loaded, so the code keeps the addresses that failure
# reports give as offsets, those of the build tree's binary.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section .comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:iniedit>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT Runtime)

iniedit_compressed(iniedit_manual_page ${PROJECT_SOURCE_DIR}/doc/iniedit.1 iniedit.1)
install(FILES ${PROJECT_BINARY_DIR}/iniedit.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT Runtime)

# --- The library

# The public headers, by name: the library's surface. Every other header stays
# beside its source and is never installed.
set(INIEDIT_PUBLIC_HEADERS
  convert_error.h
  custom_ini_file.h
  date_time_text.h
  dialect.h
  exception.h
  file_stream.h
  hashed_string_list.h
  ini_file.h
  line_text.h
  mem_ini_file.h
  memory_stream.h
  object.h
  stream.h
  stream_errors.h
  string_hash.h
  string_list.h
  strings.h
)
list(TRANSFORM INIEDIT_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/include/iniedit/)
install(FILES ${INIEDIT_PUBLIC_HEADERS}
  DESTINATION ${INIEDIT_INSTALL_INCLUDEDIR}
  COMPONENT Development)

# The exported targets under their names in the package.
foreach(layer base files lines ini)
  set_target_properties(iniedit_${layer} PROPERTIES EXPORT_NAME ${layer})
endforeach()

install(TARGETS iniedit_base iniedit_files iniedit_lines iniedit_ini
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
