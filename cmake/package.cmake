# The Debian package (make deb): the door on the PATH, its man page, a
# sample door directory to copy and the service files, built by CPack.

install(TARGETS zelkvon RUNTIME DESTINATION bin)

# Debian keeps man pages and a native package's changelog compressed, reproducibly (no name, no time).
set(man_page ${CMAKE_BINARY_DIR}/zelkvon.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/zelkvon.1 > ${man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/zelkvon.1 VERBATIM)
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/install/debian/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/install/debian/changelog VERBATIM)
add_custom_target(zelkvon_package_docs ALL DEPENDS ${man_page} ${changelog})
install(FILES ${man_page} DESTINATION share/man/man1)
install(FILES ${changelog} ${CMAKE_SOURCE_DIR}/install/debian/copyright DESTINATION share/doc/zelkvon)

# The sample door directory, as make install lays one out.
foreach(entry IN LISTS ZELKVON_DOOR_FILES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 source)
  list(GET fields 1 name)
  list(GET fields 2 mode)
  if(mode STREQUAL "program")
    install(PROGRAMS ${source} DESTINATION share/zelkvon/door RENAME ${name})
  else()
    install(FILES ${source} DESTINATION share/zelkvon/door RENAME ${name})
  endif()
endforeach()
install(FILES
  ${CMAKE_SOURCE_DIR}/install/services/inetd.conf
  ${CMAKE_SOURCE_DIR}/install/services/xinetd.zelkvon
  ${CMAKE_SOURCE_DIR}/install/services/zelkvon.socket
  ${CMAKE_SOURCE_DIR}/install/services/zelkvon@.service
  DESTINATION share/zelkvon)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelkvon)
set(CPACK_PACKAGE_VERSION 1.0)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Zelk Vondo developers <zelkvon@example.org>" CACHE STRING
    "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wagering high-card game door for bulletin-board systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zelk Vondo is a door: a program a bulletin board starts for one caller\n"
    "after writing a drop file (DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS\n"
    "or PCBOARD.SYS). It plays a wagering high-card game with the caller over a\n"
    "serial line, a pseudo-terminal, standard I/O or a socket (speaking telnet\n"
    "there itself), mirrors the caller's screen for the sysop, keeps a top-ten\n"
    "list with two bulletins and writes the drop file back at the end.\n"
    "A sample door directory and service files for inetd, xinetd and systemd\n"
    "socket activation are in /usr/share/zelkvon.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The C library's version from dpkg-shlibdeps; the C++ runtime is linked in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
