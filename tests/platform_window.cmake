# Windows, messages, timer, capture, menus, accelerators and icons, headless.
find_package(Qt6 REQUIRED COMPONENTS Test)
kelvane_test(test_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window.cpp
  LIBS kelvane_platform Qt6::Test)
kelvane_test(test_menu SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_menu.cpp
  LIBS kelvane_platform Qt6::Test)
kelvane_test_locale(test_menu)
