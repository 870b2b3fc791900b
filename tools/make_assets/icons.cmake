# SPDX-License-Identifier: MIT
# The program's icon, for the desktop, the window (icons.h) and the web page (web/).
set(SKYLANCE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(SKYLANCE_ICON_OUTPUTS ${SKYLANCE_ICON_DIR}/window_icon_pixels.h
  ${SKYLANCE_ICON_DIR}/hicolor/scalable/apps/skylance.svg)
foreach(size 32 192 512)
  list(APPEND SKYLANCE_ICON_OUTPUTS ${SKYLANCE_ICON_DIR}/web/icon-${size}.png)
endforeach()
foreach(size 16 32 48 64 128 256)
  list(APPEND SKYLANCE_ICON_OUTPUTS ${SKYLANCE_ICON_DIR}/hicolor/${size}x${size}/apps/skylance.png)
endforeach()
add_custom_command(
  OUTPUT ${SKYLANCE_ICON_OUTPUTS}
  COMMAND make_assets --art ${SKYLANCE_ART_DIR} --icons ${SKYLANCE_ICON_DIR}
  DEPENDS make_assets ${SKYLANCE_ART_DIR}/icon/icon16.txt ${SKYLANCE_ART_DIR}/icon/icon32.txt
          ${SKYLANCE_ART_DIR}/icon/icon48.txt ${SKYLANCE_ART_DIR}/palette.txt ${SKYLANCE_ART_DIR}/legend.txt
  COMMENT "Drawing the program's icon from assets/art/icon"
  VERBATIM)
add_custom_target(skylance_icons ALL DEPENDS ${SKYLANCE_ICON_OUTPUTS})
