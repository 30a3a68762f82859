# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
# Save Picture, Save Animation and kelvane --render, through the window and the program.
find_package(Qt6 REQUIRED COMPONENTS Test)
kelvane_test(test_pictures SOURCES test_pictures.cpp LIBS kelvane_app Qt6::Test PkgConfig::FFMPEG)
target_include_directories(test_pictures PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(test_pictures PRIVATE KELVANE_PROGRAM="$<TARGET_FILE:kelvane>")
add_dependencies(test_pictures kelvane)
