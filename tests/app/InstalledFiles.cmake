# Installs the build into a folder of its own and checks it as a desktop
# reads it: the programs, the application icon in every size, a desktop
# entry and AppStream metadata that their validators accept.
#   cmake -D BUILD_DIR=path -D STAGE=path -P InstalledFiles.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${errors}")
endif()

set(expected bin/velmora bin/velmora-cli share/applications/velmora.desktop
  share/metainfo/org.velmora.Velmora.metainfo.xml
  share/icons/hicolor/scalable/apps/velmora.svg)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/velmora.png)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${STAGE}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Each validator fails on an error or a warning and says which.
foreach(check
    "desktop-file-validate;${STAGE}/share/applications/velmora.desktop"
    "appstreamcli;validate;--no-net;--strict;${STAGE}/share/metainfo/org.velmora.Velmora.metainfo.xml")
  execute_process(COMMAND ${check} RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT result EQUAL 0 OR said MATCHES "(error|warning):")
    list(GET check 0 tool)
    message(FATAL_ERROR "${tool} refuses the installed file (${result}):\n${said}")
  endif()
endforeach()
message(STATUS "installed and valid: ${STAGE}")
