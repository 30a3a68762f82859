# Drawing surfaces, on real pixels.
kelvane_test(test_gdi SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gdi.cpp LIBS kelvane_platform)
