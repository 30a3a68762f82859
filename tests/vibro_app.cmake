# The Vibration menu's commands, the animation and the mode selection dialog,
# headless through the main window.
kelvane_test(test_vibro_app SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/test_vibro_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_vibro_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_vibro_e2e.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_spectrum.cpp
  LIBS kelvane_app Qt6::Test)
