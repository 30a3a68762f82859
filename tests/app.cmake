# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
# The main window, its commands, the plot panes and the palette, end to end.
find_package(Qt6 REQUIRED COMPONENTS Test)
kelvane_test(test_app SOURCES test_app.cpp LIBS kelvane_core Qt6::Test)

# The real program on a virtual X display (skipped without xvfb-run).
kelvane_test(test_app_xvfb SOURCES test_app_xvfb.cpp LIBS Qt6::Gui GTest::gtest_main)
target_compile_definitions(test_app_xvfb PRIVATE KELVANE_PROGRAM="$<TARGET_FILE:kelvane>")
add_dependencies(test_app_xvfb kelvane)
set_tests_properties(test_app_xvfb PROPERTIES TIMEOUT 90)

# The program's own options answer without a display and exit at once.
add_test(NAME kelvane_help COMMAND kelvane --help)
set_tests_properties(kelvane_help PROPERTIES
  ENVIRONMENT "DISPLAY=;QT_QPA_PLATFORM=" TIMEOUT 20
  PASS_REGULAR_EXPRESSION "^Usage: kelvane \\[FILE\\]\n.*--version  show the version and exit\n$")
add_test(NAME kelvane_version COMMAND kelvane --version)
set_tests_properties(kelvane_version PROPERTIES
  ENVIRONMENT "DISPLAY=;QT_QPA_PLATFORM=" TIMEOUT 20
  PASS_REGULAR_EXPRESSION "^kelvane ${PROJECT_VERSION}\n$")

# What `cmake --install` puts where desktops look (icons in hicolor, the entry).
add_test(NAME install_layout COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
  -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check -P ${CMAKE_CURRENT_LIST_DIR}/install_check.cmake)
