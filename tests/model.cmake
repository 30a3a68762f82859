# Points and matrices, the element table, the molecule and its bonds.
kelvane_test(test_model
  SOURCES test_geometry.cpp test_chemistr.cpp test_molecule.cpp
  LIBS kelvane_readers GTest::gtest_main)
