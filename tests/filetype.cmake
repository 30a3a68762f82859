# The input type a structure file shows in its first lines.
kelvane_test(test_filetype SOURCES test_filetype.cpp LIBS kelvane_readers GTest::gtest_main)
