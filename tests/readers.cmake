# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
kelvane_test(test_readers
  SOURCES test_readxyz.cpp
  LIBS kelvane_model GTest::gtest_main)
