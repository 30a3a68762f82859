# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
kelvane_test(test_readers
  SOURCES test_readxyz.cpp test_readpdb.cpp test_readgaussian.cpp test_readmolecule.cpp
    test_readformats.cpp
    test_readsmallmol.cpp
    test_readprograms.cpp
  LIBS kelvane_readers GTest::gtest_main)
