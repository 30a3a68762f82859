# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
# The option dialogs, headless through the modal hook.
kelvane_test(test_options SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/test_options_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_options_vibro.cpp
  LIBS kelvane_settings)

# Not a test: saves a picture of each option dialog, for looking at the
# layout under a display (xvfb-run show_option_dialogs <folder>).
add_executable(show_option_dialogs ${CMAKE_CURRENT_LIST_DIR}/test_options_show.cpp)
target_link_libraries(show_option_dialogs PRIVATE kelvane_settings)

# The option commands of the main window, end to end.
kelvane_test(test_options_commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_options_commands.cpp
  LIBS kelvane_app)
