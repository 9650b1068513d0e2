# The RPM package, for Fedora, openSUSE and the other RPM distributions,
# made by the same cpack run as the .deb and from the same install rules,
# wherever rpmbuild is installed. Included by packaging.cmake on Linux,
# after the .deb's settings.
find_program(KELVARON_RPMBUILD rpmbuild)
if(NOT KELVARON_RPMBUILD)
  message(STATUS "rpmbuild not found: cpack makes the .deb only")
  return()
endif()
list(APPEND CPACK_GENERATOR RPM)

# rpm's own file name, kelvaron-<version>-<release>.<arch>.rpm, with the
# build machine's architecture.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_SUMMARY
  "Sets sound devices from a text file, the same way at every login")
# At most 79 columns a line, which rpmlint checks.
set(CPACK_RPM_PACKAGE_DESCRIPTION
  "kelvaron reads a settings file that names sound devices and mixer lines,
each with a volume, marks the ones to mute and the one to make the default,
and applies it: to the sound server's devices through PulseAudio or
PipeWire, or to a sound card's own mixer through ALSA where no server runs.
It prints nothing and asks nothing, so that login scripts and the systemd
user unit that runs it at each login can run it unattended.

kelvaronctl lists the devices, saves their state as a settings file, checks
a file against them, and watches for devices plugged in later to give them
their settings, for as long as the session lasts.")
# No licence has been chosen yet, which the copyright file says; SPDX's
# LicenseRef- names a licence outside its list, as both distributions'
# guidelines allow.
set(CPACK_RPM_PACKAGE_LICENSE LicenseRef-Kelvaron-Not-Yet-Licensed)
set(CPACK_RPM_USER_FILELIST
  "%license ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/copyright")
# openSUSE's group for mixers; Fedora no longer reads the tag.
set(CPACK_RPM_PACKAGE_GROUP "Productivity/Multimedia/Sound/Mixers")
set(KELVARON_HOMEPAGE "https://kelvaron.invalid/" CACHE STRING
  "The project's home page, named by the RPM package")
set(CPACK_RPM_PACKAGE_URL "${KELVARON_HOMEPAGE}")

# The units name the programs by their paths under /usr, so the package
# cannot be moved elsewhere.
set(CPACK_PACKAGE_RELOCATABLE OFF)

# Who built the package: RPM_PACKAGER, as rpmdev-packager reads it, else
# the %packager of the builder's own rpm settings (~/.rpmmacros), else the
# .deb's maintainer. rpmbuild takes the tag from the macro.
if(DEFINED ENV{RPM_PACKAGER})
  set(packager_define "%global packager $ENV{RPM_PACKAGER}")
else()
  set(packager_define "%{!?packager:%global packager ${KELVARON_MAINTAINER}}")
endif()
# No links under /usr/lib/.build-id: they serve a debuginfo package, and
# there is none, so the package holds the install rules' files only.
# rpmbuild checks the build requirements (there are none) against an rpm
# database: one in the build folder, not this machine's (which Debian's rpm
# keeps in the home folder).
set(CPACK_RPM_SPEC_MORE_DEFINE "${packager_define}
%global _build_id_links none
%global _dbpath %{_topdir}/rpmdb")

# The package owns only its own folders (/etc/xdg/kelvaron among them);
# the standard ones below belong to the filesystem, systemd and xdg
# packages.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/lib/systemd /usr/lib/systemd/user /usr/share/man /usr/share/man/man1
  /etc/xdg)

# The requirements are the shared libraries the programs link, with the
# symbol versions they use, as rpmbuild's dependency generator finds them
# (CPack leaves it on).

# The changelog is the Debian one, told in rpm's form: an entry's heading
# "* <day> <month> <date> <year> <maintainer> - <version>-<release>", each
# of its items a line beginning with "- ".
file(STRINGS ${KELVARON_CHANGELOG} debian_lines)
set(rpm_changelog "")
set(entry_items "")
foreach(line IN LISTS debian_lines)
  if(line MATCHES "^[a-z0-9][^ ]* \\(([^)]+)\\)")
    set(entry_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  \\* (.*)")
    string(APPEND entry_items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)")
    string(APPEND entry_items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES
      "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND rpm_changelog
      "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
      "${CMAKE_MATCH_1} - ${entry_version}-${CPACK_RPM_PACKAGE_RELEASE}\n"
      "${entry_items}\n")
    set(entry_items "")
  endif()
endforeach()
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/dist/rpm-changelog)
file(WRITE ${CPACK_RPM_CHANGELOG_FILE} "${rpm_changelog}")
