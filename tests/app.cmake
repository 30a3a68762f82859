# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
# The main window, its commands, the plot panes and the palette, end to end.
find_package(Qt6 REQUIRED COMPONENTS Test)
kelvane_test(test_app SOURCES test_app.cpp LIBS kelvane_app Qt6::Test)

# The tests run on a 1280 x 720 screen, where the first window has its full
# size. The first window's size and the palette's pictures are also checked
# on the offscreen platform's own screen and on 1280 x 720 at device pixel
# ratios 1.5 and 2.
set(screen_1280x720 ${CMAKE_CURRENT_BINARY_DIR}/screen-1280x720.json)
file(WRITE ${screen_1280x720}
  "{\"screens\": [{\"name\": \"wide\", \"x\": 0, \"y\": 0, \"width\": 1280, \"height\": 720}]}\n")
set(app_runtime "XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/runtime")
set_tests_properties(test_app PROPERTIES ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen:configfile=${screen_1280x720};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config-test_app;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/state-test_app;${app_runtime}")
foreach(screen "own;offscreen;1" "1280x720_scale_1.5;offscreen:configfile=${screen_1280x720};1.5"
               "1280x720_scale_2;offscreen:configfile=${screen_1280x720};2")
  list(GET screen 0 name)
  list(GET screen 1 platform)
  list(GET screen 2 scale)
  add_test(NAME test_app_screen_${name} COMMAND test_app
    --gtest_filter=AppTest.TheMainWindowIsSized*:AppTest.ThePaletteIcons*)
  set_tests_properties(test_app_screen_${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};QT_SCALE_FACTOR=${scale};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config-test_app_screen;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/state-test_app_screen;${app_runtime}"
    TIMEOUT 120)
endforeach()

# The real program on a virtual X display (skipped without xvfb-run).
kelvane_test(test_app_xvfb SOURCES test_app_xvfb.cpp LIBS Qt6::Gui GTest::gtest_main)
target_compile_definitions(test_app_xvfb PRIVATE KELVANE_PROGRAM="$<TARGET_FILE:kelvane>")
add_dependencies(test_app_xvfb kelvane)
set_tests_properties(test_app_xvfb PROPERTIES TIMEOUT 90)

# The program's own options answer without a display and exit at once.
add_test(NAME kelvane_help COMMAND kelvane --help)
set_tests_properties(kelvane_help PROPERTIES
  ENVIRONMENT "DISPLAY=;QT_QPA_PLATFORM=" TIMEOUT 20
  PASS_REGULAR_EXPRESSION "^Usage: kelvane \\[FILE\\]\n       kelvane --convert IN OUT\n       kelvane --render OUT \\[options\\] FILE\n       kelvane --spectrum OUT FILE \\[--shape lorentzian\\|gaussian\\] \\[--fwhm W\\]\n +\\[--scale S\\]\n.*  --convert IN OUT .*  --spectrum OUT FILE .*  --render OUT .*  --size WxH .*  --rotate AX,AY,AZ .*  --zoom F .*  --stereo .*  --style flat\\|shaded .*  --labels on\\|off .*  --background white\\|transparent.*  --mode N .*  --frames F .*  --amplitude A .*  --temperature T .*  --quantum V .*--version +show the version and exit\n$")
add_test(NAME kelvane_version COMMAND kelvane --version)
set_tests_properties(kelvane_version PROPERTIES
  ENVIRONMENT "DISPLAY=;QT_QPA_PLATFORM=" TIMEOUT 20
  PASS_REGULAR_EXPRESSION "^kelvane ${PROJECT_VERSION}\n$")

# kelvane --convert IN OUT, without a display.
add_test(NAME kelvane_convert COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:kelvane>
  -DDATA=${CMAKE_CURRENT_SOURCE_DIR}/data -DWORK=${CMAKE_CURRENT_BINARY_DIR}/convert-check
  -P ${CMAKE_CURRENT_LIST_DIR}/convert_check.cmake)

# kelvane --spectrum OUT FILE, without a display.
add_test(NAME kelvane_spectrum COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:kelvane>
  -DDATA=${CMAKE_CURRENT_SOURCE_DIR}/data -DWORK=${CMAKE_CURRENT_BINARY_DIR}/spectrum-check
  -P ${CMAKE_CURRENT_LIST_DIR}/spectrum_check.cmake)

# What `cmake --install` puts where desktops look (icons in hicolor, the entry).
add_test(NAME install_layout COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
  -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check -P ${CMAKE_CURRENT_LIST_DIR}/install_check.cmake)
