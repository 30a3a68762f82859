# Resources of this area: target_sources(kelvane_core PRIVATE ...).
# The menu, the accelerators and the icons; resources.cpp registers every
# area's resources.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methane.xpm
  ${CMAKE_CURRENT_LIST_DIR}/omega.xpm
  ${CMAKE_CURRENT_LIST_DIR}/x.xpm
  ${CMAKE_CURRENT_LIST_DIR}/y.xpm
  ${CMAKE_CURRENT_LIST_DIR}/z.xpm)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon desktops show, in the hicolor theme: PNG at three sizes and the
# scalable SVG they are drawn from.
foreach(size 32 48 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvane-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelvane.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
