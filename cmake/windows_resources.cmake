# Each Windows program carries a version resource (the project's version,
# its name and maker, and what the program does), which Explorer shows, the
# Task Manager names a logon start by, and deployment tools read to tell
# which version is installed; and a manifest (dist/windows/kelvaron.manifest)
# that runs it with the rights of whoever starts it.
enable_language(RC)

function(kelvaron_windows_resources target description)
  set(KELVARON_RC_TARGET ${target})
  set(KELVARON_RC_FILE_NAME ${target}.exe)
  set(KELVARON_RC_DESCRIPTION "${description}")
  set(KELVARON_RC_MANIFEST ${PROJECT_SOURCE_DIR}/dist/windows/kelvaron.manifest)
  set(rc ${PROJECT_BINARY_DIR}/dist/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The manifest is rebuilt into the resource when it changes.
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY
    OBJECT_DEPENDS ${KELVARON_RC_MANIFEST})
  if(MSVC)
    # The linker would add a manifest of its own beside this one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

kelvaron_windows_resources(kelvaron "Kelvaron: applies a sound settings file")
kelvaron_windows_resources(kelvaronctl
  "Kelvaron: lists, saves, checks and watches the sound settings")
kelvaron_windows_resources(kelvaron-watch
  "Kelvaron: keeps a sound settings file applied")

# kelvaron.exe is also the message file of the event source "Kelvaron"
# (registered by the Windows Installer package): its message table, compiled
# from dist/windows/kelvaron_events.mc by the message compiler of the
# toolchain (windmc with mingw-w64, mc with Visual Studio).
if(CMAKE_MC_COMPILER)
  set(KELVARON_MC ${CMAKE_MC_COMPILER})
else()
  find_program(KELVARON_MC NAMES ${KELVARON_MINGW_TRIPLE}-windmc windmc mc
    REQUIRED)
endif()
set(events_dir ${PROJECT_BINARY_DIR}/dist/windows/events)
add_custom_command(
  OUTPUT ${events_dir}/kelvaron_events.rc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${events_dir}
  COMMAND ${KELVARON_MC} -h ${events_dir} -r ${events_dir}
    ${PROJECT_SOURCE_DIR}/dist/windows/kelvaron_events.mc
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/windows/kelvaron_events.mc
  COMMENT "Compiling the event messages")
target_sources(kelvaron PRIVATE ${events_dir}/kelvaron_events.rc)
