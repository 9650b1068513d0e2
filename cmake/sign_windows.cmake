# Authenticode signatures with osslsigncode (Debian: osslsigncode), when the
# builder's environment gives a certificate:
#
#   KELVARON_SIGNING_PFX        the certificate and its key, a .pfx file
#   KELVARON_SIGNING_PASSWORD   the .pfx file's password
#   KELVARON_SIGNING_TIMESTAMP  optional: an RFC 3161 timestamp server's URL,
#                               so that signatures outlast the certificate
#
# Read when cpack runs, never stored in the build tree. Included by the
# scripts that cpack runs: sign_staged_programs.cmake for every package,
# msi_package.cmake for the .msi and the action it carries.

# True when the environment gives a certificate.
function(kelvaron_signing_wanted result)
  if(DEFINED ENV{KELVARON_SIGNING_PFX} AND NOT "$ENV{KELVARON_SIGNING_PFX}" STREQUAL "")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Signs FILE in place; fails the packaging if it cannot.
function(kelvaron_sign file)
  if(NOT CPACK_KELVARON_OSSLSIGNCODE)
    message(FATAL_ERROR
      "KELVARON_SIGNING_PFX is set but osslsigncode was not found (Debian: osslsigncode)")
  endif()
  if(NOT EXISTS "$ENV{KELVARON_SIGNING_PFX}")
    message(FATAL_ERROR "KELVARON_SIGNING_PFX: no such file: $ENV{KELVARON_SIGNING_PFX}")
  endif()
  # The password goes through a file readable by the builder only, not on
  # a command line that every process can read.
  string(RANDOM LENGTH 12 tag)
  set(pass_file ${CPACK_TOPLEVEL_DIRECTORY}/signing-${tag}.pass)
  file(WRITE ${pass_file} "")
  file(CHMOD ${pass_file} PERMISSIONS OWNER_READ OWNER_WRITE)
  file(APPEND ${pass_file} "$ENV{KELVARON_SIGNING_PASSWORD}")
  set(timestamp)
  if(NOT "$ENV{KELVARON_SIGNING_TIMESTAMP}" STREQUAL "")
    set(timestamp -ts "$ENV{KELVARON_SIGNING_TIMESTAMP}")
  endif()
  file(REMOVE ${file}.signed)
  execute_process(
    COMMAND ${CPACK_KELVARON_OSSLSIGNCODE} sign
      -pkcs12 "$ENV{KELVARON_SIGNING_PFX}" -readpass ${pass_file}
      -h sha256 -n Kelvaron ${timestamp}
      -in ${file} -out ${file}.signed
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(REMOVE ${pass_file})
  if(NOT status EQUAL 0)
    file(REMOVE ${file}.signed)
    message(FATAL_ERROR "osslsigncode could not sign ${file}:\n${output}")
  endif()
  file(RENAME ${file}.signed ${file})
endfunction()
