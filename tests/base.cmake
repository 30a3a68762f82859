# Saturation to smaller integer ranges, character classes and case-blind comparison.
kelvane_test(test_base SOURCES test_base.cpp LIBS kelvane_base GTest::gtest_main)

# A Turkish locale, where the C library's toupper leaves 'i' as it is (its capital is not
# ASCII), for the tests that show names compare without case whatever the user's locale.
# kelvane_test_locale(name) gives a test program its folder as KELVANE_TEST_LOCALES, to be
# set as LOCPATH before setlocale. localedef comes with the C library; the locale's sources
# with the locales package (scripts/setup installs it).
find_program(KELVANE_LOCALEDEF localedef REQUIRED)
set(kelvane_test_locales ${CMAKE_CURRENT_BINARY_DIR}/locales)
add_custom_command(OUTPUT ${kelvane_test_locales}/tr_TR.UTF-8/LC_CTYPE
  COMMAND ${KELVANE_LOCALEDEF} -c -i tr_TR -f UTF-8 ${kelvane_test_locales}/tr_TR.UTF-8
  VERBATIM)
add_custom_target(test_locales DEPENDS ${kelvane_test_locales}/tr_TR.UTF-8/LC_CTYPE)
function(kelvane_test_locale name)
  add_dependencies(${name} test_locales)
  target_compile_definitions(${name} PRIVATE KELVANE_TEST_LOCALES="${kelvane_test_locales}")
endfunction()
kelvane_test_locale(test_base)
