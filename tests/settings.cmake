# Settings records, the settings file and the edit-field readers.
kelvane_test(test_settings SOURCES test_settings.cpp LIBS kelvane_settings GTest::gtest_main)
kelvane_test(test_util SOURCES test_util.cpp LIBS kelvane_settings)
