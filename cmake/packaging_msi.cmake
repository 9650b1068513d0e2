# The Windows Installer package, made by the same cpack call as the .zip:
# CPack's External generator stages the install tree and runs
# cmake/msi_package.cmake, which builds kelvaron-<version>-win64.msi (or
# -win32.msi) from dist/windows/kelvaron.wxs with wixl and msibuild (Debian:
# wixl, msitools). Included by packaging.cmake for Windows builds.

# Each architecture keeps its upgrade code for good: Windows Installer finds
# the installed version by it, to replace it or to refuse a downgrade.
set(KELVARON_MSI_UPGRADE_CODE_X64 9A28111C-CC6E-427A-8024-EAC615C867E2)
set(KELVARON_MSI_UPGRADE_CODE_X86 E209D1DB-2D75-44E7-9E7E-B138793CA704)

find_program(KELVARON_WIXL wixl)
find_program(KELVARON_WIXL_HEAT wixl-heat)
find_program(KELVARON_MSIBUILD msibuild)
if(NOT KELVARON_WIXL OR NOT KELVARON_WIXL_HEAT OR NOT KELVARON_MSIBUILD)
  message(STATUS
    "wixl, wixl-heat or msibuild not found (Debian: wixl, msitools): cpack makes no .msi")
  return()
endif()

list(APPEND CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/msi_package.cmake)

# What the script needs, handed over through CPackConfig.cmake.
set(CPACK_KELVARON_WIXL ${KELVARON_WIXL})
set(CPACK_KELVARON_WIXL_HEAT ${KELVARON_WIXL_HEAT})
set(CPACK_KELVARON_MSIBUILD ${KELVARON_MSIBUILD})
set(CPACK_KELVARON_MSI_SOURCES ${PROJECT_SOURCE_DIR}/dist/windows)
set(CPACK_KELVARON_PLACE_SETTINGS
  ${PROJECT_BINARY_DIR}/src/installer_actions/kelvaron-place-settings.exe)
set(CPACK_KELVARON_MSI_CONTACT "${CPACK_PACKAGE_CONTACT}")
set(CPACK_KELVARON_MSI_UPGRADE_CODE_X64 ${KELVARON_MSI_UPGRADE_CODE_X64})
set(CPACK_KELVARON_MSI_UPGRADE_CODE_X86 ${KELVARON_MSI_UPGRADE_CODE_X86})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_KELVARON_MSI_ARCH x64)
else()
  set(CPACK_KELVARON_MSI_ARCH x86)
endif()
