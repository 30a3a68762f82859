# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
kelvane_test(test_readvibr SOURCES test_readvibr.cpp LIBS kelvane_readers GTest::gtest_main)
kelvane_test(test_gaussian_current SOURCES test_gaussian_current.cpp LIBS kelvane_readers GTest::gtest_main)
