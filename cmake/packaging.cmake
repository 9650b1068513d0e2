# Install rules and packages. `cmake --install` puts the programs, their
# manual pages, the example settings files and the systemd user unit under
# the prefix; CPack makes a .deb of the same files on Linux and a .zip of
# the programs, the README, the documents it links to and an example on
# Windows.
include(GNUInstallDirs)

set(KELVARON_PROGRAMS kelvaron kelvaronctl)

set(CPACK_PACKAGE_NAME kelvaron)
set(CPACK_PACKAGE_VENDOR "Kelvaron")
# Who answers for the package. Debian's tools take the builder's name and
# address from DEBFULLNAME and DEBEMAIL; a build without them names the
# project's developers, whose address has yet to be set up.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(KELVARON_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(KELVARON_DEFAULT_MAINTAINER
    "Kelvaron developers <maintainers@kelvaron.invalid>")
endif()
set(KELVARON_MAINTAINER "${KELVARON_DEFAULT_MAINTAINER}" CACHE STRING
  "The package's maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${KELVARON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "set sound devices and programs' levels from a text file")
# Where a run's failure reaches a person: what the build has.
if(KELVARON_WITH_SYSTEMD)
  set(KELVARON_FAILURE_REACHES
    "a failure reaches the journal and a desktop notification")
else()
  set(KELVARON_FAILURE_REACHES "a failure reaches the journal")
endif()
# Debian's extended description: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "kelvaron reads a settings file and sets each sound device and each program
playing sound that it names: its volume, its mute state, and which devices are
the defaults. It talks to the sound server (PulseAudio, or PipeWire through
pipewire-pulse), or to the ALSA mixer where no server runs. It prints nothing
and asks nothing, for logon scripts and the systemd user unit that runs it at
each login; ${KELVARON_FAILURE_REACHES}.
kelvaronctl lists the devices and programs, saves them as a settings file,
checks a file against the machine, and watches for devices and programs that
arrive later to set them too.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # One folder: the programs and the README side by side, an example in
  # examples/. kelvaron-watch starts kelvaronctl beside it.
  install(TARGETS ${KELVARON_PROGRAMS} kelvaron-watch RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(DIRECTORY docs DESTINATION . FILES_MATCHING PATTERN "*.md")
  install(FILES examples/sndvol-windows.txt DESTINATION examples)

  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(KELVARON_WINDOWS_ARCH win64)
  else()
    set(KELVARON_WINDOWS_ARCH win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME
    ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${KELVARON_WINDOWS_ARCH})
  # The staged programs signed, for the .zip and the .msi alike, when the
  # environment of cpack gives a certificate (cmake/sign_windows.cmake).
  find_program(KELVARON_OSSLSIGNCODE osslsigncode)
  set(CPACK_KELVARON_OSSLSIGNCODE ${KELVARON_OSSLSIGNCODE})
  set(CPACK_PRE_BUILD_SCRIPTS
    ${CMAKE_CURRENT_LIST_DIR}/sign_staged_programs.cmake)
  # The .msi beside the .zip.
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_msi.cmake)
else()
  install(TARGETS ${KELVARON_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages, stamped with the version and compressed as Debian wants
  # them; man reads them the same either way.
  set(KELVARON_MAN_PAGES)
  foreach(program IN LISTS KELVARON_PROGRAMS)
    set(page ${PROJECT_BINARY_DIR}/dist/${program}.1)
    configure_file(dist/${program}.1.in ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND gzip -9nkf ${page}
      DEPENDS ${page}
      VERBATIM)
    list(APPEND KELVARON_MAN_PAGES ${page}.gz)
  endforeach()
  add_custom_target(kelvaron_man_pages ALL DEPENDS ${KELVARON_MAN_PAGES})
  install(FILES ${KELVARON_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR}
    FILES_MATCHING PATTERN "*.md")
  install(FILES README.md examples/sndvol.txt examples/sndvol-card.txt
    dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # Debian's changelog, signed by the package's maintainer and compressed
  # without a time stamp.
  set(KELVARON_CHANGELOG ${PROJECT_BINARY_DIR}/dist/changelog)
  configure_file(dist/changelog ${KELVARON_CHANGELOG} @ONLY)
  add_custom_command(OUTPUT ${KELVARON_CHANGELOG}.gz
    COMMAND gzip -9nkf ${KELVARON_CHANGELOG}
    DEPENDS ${KELVARON_CHANGELOG}
    VERBATIM)
  add_custom_target(kelvaron_changelog ALL DEPENDS ${KELVARON_CHANGELOG}.gz)
  install(FILES ${KELVARON_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The units name the programs by their full paths, which are known only
  # when installing (`cmake --install --prefix`, or /usr in the package), so
  # they are made then. systemd reads user units from lib/systemd/user under
  # /usr and /usr/local. kelvaron.service runs once at login,
  # kelvaron-watch.service stays for the session.
  set(KELVARON_USER_UNIT_DIR lib/systemd/user CACHE STRING
    "Where the systemd user units go, under the install prefix")
  # Both units share their confinement (dist/unit-sandbox.conf).
  install(CODE "
    set(KELVARON_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvaron\")
    set(KELVARON_CTL_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvaronctl\")
    file(READ \"${PROJECT_SOURCE_DIR}/dist/unit-sandbox.conf\" KELVARON_UNIT_SANDBOX)
    foreach(unit kelvaron.service kelvaron-watch.service)
      configure_file(\"${PROJECT_SOURCE_DIR}/dist/\${unit}.in\"
        \"${PROJECT_BINARY_DIR}/dist/\${unit}\" @ONLY)
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${KELVARON_USER_UNIT_DIR}\"
        TYPE FILE FILES \"${PROJECT_BINARY_DIR}/dist/\${unit}\")
    endforeach()
  ")

  # The folder of the machine's settings file, which an administrator
  # fills: the packages own it, empty, and never ship a file into it. Under
  # /usr it is /etc/xdg/kelvaron (the first of the XDG configuration
  # folders), under any other prefix etc/xdg/kelvaron within it.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(machine_folder /etc/xdg/kelvaron)
    else()
      set(machine_folder \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/kelvaron\")
    endif()
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${machine_folder}\")
  ")

  set(CPACK_GENERATOR DEB)
  # Install straight into /usr in the package, so that the unit is made
  # with the path the program has once the package is installed.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # The dependencies are the libraries the programs link, as dpkg-shlibdeps
  # finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  # And an .rpm of the same files, where rpmbuild is installed.
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_rpm.cmake)
endif()

include(CPack)
