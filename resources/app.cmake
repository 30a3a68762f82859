# Resources of this area: target_sources(kelvane_app PRIVATE ...).
# The menu, the accelerators and the icons; resources.cpp registers every
# area's resources.
target_sources(kelvane_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methane.xpm
  ${CMAKE_CURRENT_LIST_DIR}/omega.xpm
  ${CMAKE_CURRENT_LIST_DIR}/x.xpm
  ${CMAKE_CURRENT_LIST_DIR}/y.xpm
  ${CMAKE_CURRENT_LIST_DIR}/z.xpm)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The type of Gaussian output, told by its content. Desktops read types and
# the programs for them from caches: install rebuilds both where the tools are
# found (not for a staged install into DESTDIR, where the package's triggers
# run them).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvane-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kelvane.xml)
install(CODE "set(KELVANE_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  foreach(tool_dir "update-mime-database=mime" "update-desktop-database=applications")
    string(REPLACE "=" ";" tool_dir "${tool_dir}")
    list(GET tool_dir 0 tool)
    list(GET tool_dir 1 dir)
    find_program(KELVANE_${tool} ${tool})
    if(KELVANE_${tool} AND "$ENV{DESTDIR}" STREQUAL "")
      message(STATUS "Running ${tool} ${KELVANE_DATA_DIR}/${dir}")
      execute_process(COMMAND ${KELVANE_${tool}} ${KELVANE_DATA_DIR}/${dir} RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(WARNING "${tool} ${KELVANE_DATA_DIR}/${dir} failed: ${result}")
      endif()
    endif()
  endforeach()
]])
# The icon desktops show, in the hicolor theme: PNG at three sizes and the
# scalable SVG they are drawn from.
foreach(size 32 48 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvane-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelvane.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
