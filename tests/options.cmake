# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
# The option dialogs, headless through the modal hook.
kelvane_test(test_options SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/test_options_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_options_vibro.cpp
  LIBS kelvane_core)
