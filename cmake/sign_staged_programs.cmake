# Run by cpack for every Windows package once the install tree is staged
# (CPACK_PRE_BUILD_SCRIPTS), after the programs are stripped: signs each
# staged program when the environment gives a certificate
# (sign_windows.cmake), so that the .zip and the .msi carry the same signed
# programs; else says that they are not signed.
include(${CMAKE_CURRENT_LIST_DIR}/sign_windows.cmake)

kelvaron_signing_wanted(signing)
file(GLOB_RECURSE programs ${CPACK_TEMPORARY_DIRECTORY}/*.exe)
if(NOT signing)
  message(STATUS
    "Not signed (no KELVARON_SIGNING_PFX in the environment): the programs of ${CPACK_PACKAGE_FILE_NAME}")
  return()
endif()
foreach(program IN LISTS programs)
  kelvaron_sign(${program})
  message(STATUS "Signed ${program}")
endforeach()
