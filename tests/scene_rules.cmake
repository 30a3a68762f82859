# Rounding and arithmetic rules of the frame, the shapes, the sort and the conversion; composition.
kelvane_test(test_scene_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_scene_rules.cpp LIBS kelvane_app)
