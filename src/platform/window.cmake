# Windows, messages, timer, menus, accelerators, icons and the resource registry.
target_sources(kelvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dropfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon.h
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_p.h
  ${CMAKE_CURRENT_LIST_DIR}/resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource.h
  ${CMAKE_CURRENT_LIST_DIR}/resource_seams.h
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.h
  ${CMAKE_CURRENT_LIST_DIR}/window_elements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_p.h
  ${CMAKE_CURRENT_LIST_DIR}/window_seams.h
  ${CMAKE_CURRENT_LIST_DIR}/window_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_system_p.h
  ${CMAKE_CURRENT_LIST_DIR}/window_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets.h
  ${CMAKE_CURRENT_LIST_DIR}/ui_seam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_seam.h)

