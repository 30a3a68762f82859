# Settings-file (profile) functions.
kelvane_test(test_profile SOURCES test_profile.cpp LIBS kelvane_platform GTest::gtest_main)
