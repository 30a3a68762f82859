# Viewing frame, shapes and their sorted list, molecule to shapes.
kelvane_test(test_frame SOURCES test_frame.cpp LIBS kelvane_scene GTest::gtest_main)
kelvane_test(test_convert SOURCES test_convert.cpp LIBS kelvane_scene GTest::gtest_main)
kelvane_test(test_shape SOURCES test_shape.cpp LIBS kelvane_scene)
