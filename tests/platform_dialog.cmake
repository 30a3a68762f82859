# Dialogs, controls, message boxes, file dialog, clipboard and help viewer, headless.
kelvane_test(test_dialog SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/test_dialog_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_dialog_services.cpp
  LIBS kelvane_platform Qt6::Test)
