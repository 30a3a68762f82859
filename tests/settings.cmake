# Settings records and the settings file.
kelvane_test(test_settings SOURCES test_settings.cpp LIBS kelvane_core GTest::gtest_main)
