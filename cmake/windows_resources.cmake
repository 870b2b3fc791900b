# SPDX-License-Identifier: MIT
# The Windows resources of a program: its version information, the
# manifest and, for the game, the icon (packaging/windows/program.rc.in).
# The icon is the one make_assets draws (tools/make_assets/icons.cmake),
# packed into an .ico by ImageMagick.
find_program(SKYLANCE_CONVERT NAMES convert REQUIRED)
enable_language(RC)

set(SKYLANCE_ICO ${CMAKE_BINARY_DIR}/icons/skylance.ico)
set(SKYLANCE_ICO_SIZES 16 32 48 64 128 256)
set(SKYLANCE_ICO_PNGS)
foreach(size ${SKYLANCE_ICO_SIZES})
  list(APPEND SKYLANCE_ICO_PNGS ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/skylance.png)
endforeach()
add_custom_command(
  OUTPUT ${SKYLANCE_ICO}
  COMMAND ${SKYLANCE_CONVERT} ${SKYLANCE_ICO_PNGS} ${SKYLANCE_ICO}
  DEPENDS skylance_icons ${SKYLANCE_ICO_PNGS}
  COMMENT "Packing the program's icon for Windows"
  VERBATIM)
add_custom_target(skylance_ico DEPENDS ${SKYLANCE_ICO})

string(REPLACE "." "," SKYLANCE_VERSION_COMMAS "${PROJECT_VERSION},0")
set(SKYLANCE_VERSION_QUAD "${PROJECT_VERSION}.0")
set(SKYLANCE_RC_MANIFEST ${CMAKE_BINARY_DIR}/windows/skylance.manifest)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/skylance.manifest ${SKYLANCE_RC_MANIFEST} @ONLY)

function(skylance_windows_resources target description with_icon)
  set(SKYLANCE_RC_NAME ${target})
  set(SKYLANCE_RC_FILE ${target}.exe)
  set(SKYLANCE_RC_DESCRIPTION "${description}")
  if(with_icon)
    set(SKYLANCE_RC_ICON "1 ICON \"${SKYLANCE_ICO}\"")
    add_dependencies(${target} skylance_ico)
  else()
    set(SKYLANCE_RC_ICON "")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${SKYLANCE_RC_MANIFEST};${SKYLANCE_ICO}")
endfunction()
