# Run by cpack's External generator (cmake/packaging_msi.cmake) once the
# install tree is staged: builds the Windows Installer package of that tree.
#
#   wixl-heat  lists every staged file as a component of its own
#   wixl       builds the package from dist/windows/kelvaron.wxs and that list
#   msibuild   adds what wixl 0.101 cannot write (see kelvaron.wxs)
#
# `cpack -G External -R <version>` makes a package of another version from
# the same tree, as the upgrade tests do.

set(stage ${CPACK_TEMPORARY_DIRECTORY})
set(sources ${CPACK_KELVARON_MSI_SOURCES})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/msi)
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(REMOVE ${msi})

if(CPACK_KELVARON_MSI_ARCH STREQUAL x64)
  set(win64 yes)
  set(heat_win64 --win64)
  set(upgrade_code ${CPACK_KELVARON_MSI_UPGRADE_CODE_X64})
  # The 64-bit package replaces a 32-bit one of any version: installed side
  # by side, both would start at logon.
  set(other_arch_row
    "'{${CPACK_KELVARON_MSI_UPGRADE_CODE_X86}}', '0.0.0', 256, 'KELVARON32FOUND'")
  set(other_arch_property KELVARON32FOUND)
else()
  set(win64 no)
  set(heat_win64)
  set(upgrade_code ${CPACK_KELVARON_MSI_UPGRADE_CODE_X86})
  # The 32-bit package only detects a 64-bit one, and a launch condition
  # refuses to install beside it.
  set(other_arch_row
    "'{${CPACK_KELVARON_MSI_UPGRADE_CODE_X64}}', '0.0.0', 258, 'KELVARON64FOUND'")
  set(other_arch_property KELVARON64FOUND)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/sign_windows.cmake)
kelvaron_signing_wanted(signing)

# The action that places the settings file, signed like the programs.
file(COPY ${CPACK_KELVARON_PLACE_SETTINGS} DESTINATION ${work})
get_filename_component(place_settings ${CPACK_KELVARON_PLACE_SETTINGS} NAME)
set(place_settings ${work}/${place_settings})
if(signing)
  kelvaron_sign(${place_settings})
endif()
# wixl finds files by paths relative to the stage only.
file(RELATIVE_PATH place_settings ${stage} ${place_settings})

# msibuild OPTION ARGUMENT: one change to the package (an SQL query may hold
# semicolons, so ARGUMENT is passed on quoted).
function(msibuild option argument)
  execute_process(COMMAND ${CPACK_KELVARON_MSIBUILD} ${msi} ${option} "${argument}"
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The staged files, in a steady order, as wixl-heat reads them.
file(GLOB_RECURSE files LIST_DIRECTORIES false ${stage}/*)
list(SORT files)
list(JOIN files "\n" file_list)
file(WRITE ${work}/files.txt "${file_list}\n")
execute_process(
  COMMAND ${CPACK_KELVARON_WIXL_HEAT} --prefix ${stage}/
    --directory-ref INSTALLDIR --component-group StagedFiles
    --var var.StageDir ${heat_win64}
  INPUT_FILE ${work}/files.txt OUTPUT_FILE ${work}/files.wxs
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CPACK_KELVARON_WIXL} --arch ${CPACK_KELVARON_MSI_ARCH}
    --define Version=${CPACK_PACKAGE_VERSION} --define Win64=${win64}
    --define UpgradeCode=${upgrade_code} --define StageDir=.
    --define PlaceSettings=${place_settings}
    --output ${msi} ${sources}/kelvaron.wxs ${work}/files.wxs
  WORKING_DIRECTORY ${stage}  # wixl finds files by relative paths only
  COMMAND_ERROR_IS_FATAL ANY)

# The install folder on the machine's PATH, removed again at uninstall.
msibuild(-i ${sources}/environment.idt)
# The logon start, chosen by LOGON (wixl writes no component conditions).
msibuild(-q "UPDATE Component SET Condition = 'LOGON~=\"run\"' WHERE Component = 'LogonRun'")
msibuild(-q "UPDATE Component SET Condition = 'LOGON~=\"watch\"' WHERE Component = 'LogonWatch'")
# The settings file put in place (kelvaron.wxs): kelvaron-place-settings
# SETTINGSFILE SETTINGS, an executable of the Binary table (2), deferred
# (1024), as the system (2048), its exit status checked; after the files
# and folders are made, at every installation, repair and upgrade that
# copies a file or adds a logon start, never at uninstall.
msibuild(-q "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('PlaceSettingsFile', 3074, 'PlaceSettings', '\"[SETTINGSFILE]\" \"[SETTINGS]\"')")
msibuild(-q "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('PlaceSettingsFile', 'NOT REMOVE~=\"ALL\" AND (SETTINGSFILE OR LOGON~=\"run\" OR LOGON~=\"watch\")', 4001)")
# The event source's message file as REG_EXPAND_SZ, as Windows describes it
# (wixl writes a plain string).
msibuild(-q "UPDATE Registry SET Value = '#%[INSTALLDIR]kelvaron.exe' WHERE Name = 'EventMessageFile'")
# A rebuild of the same version replaces the installed one too, so that a
# machine never holds two: the row of older versions includes its maximum.
msibuild(-q "DELETE FROM Upgrade WHERE ActionProperty = 'WIX_UPGRADE_DETECTED'")
msibuild(-q "INSERT INTO Upgrade (UpgradeCode, VersionMax, Attributes, ActionProperty) VALUES ('{${upgrade_code}}', '${CPACK_PACKAGE_VERSION}', 513, 'WIX_UPGRADE_DETECTED')")
msibuild(-q "INSERT INTO Upgrade (UpgradeCode, VersionMin, Attributes, ActionProperty) VALUES (${other_arch_row})")
# The properties that a managed installation (Group Policy, for a user who
# is not an administrator) passes on to the part that runs as the system.
msibuild(-q "UPDATE Property SET Value = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;${other_arch_property};LOGON;SETTINGS;SETTINGSFILE' WHERE Property = 'SecureCustomProperties'")
# Who answers for the product, in Add or Remove Programs (a text that the
# preprocessor of wixl could take apart: "Name <address>").
string(REPLACE "'" "''" contact "${CPACK_KELVARON_MSI_CONTACT}")
msibuild(-q "INSERT INTO Property (Property, Value) VALUES ('ARPCONTACT', '${contact}')")

if(signing)
  kelvaron_sign(${msi})
  message(STATUS "Signed ${msi}")
else()
  message(STATUS
    "Not signed (no KELVARON_SIGNING_PFX in the environment): ${CPACK_PACKAGE_FILE_NAME}.msi")
endif()

set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
