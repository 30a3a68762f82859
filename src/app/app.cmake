# Sources of this area: target_sources(...).
# The application, main window and plot pane, and the rotation palette.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/kelvane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kelvane.h
  ${CMAKE_CURRENT_LIST_DIR}/tools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tools.h
  ${CMAKE_CURRENT_LIST_DIR}/picture.h
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picturedia.h
  ${CMAKE_CURRENT_LIST_DIR}/picturedia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_cli.h
  ${CMAKE_CURRENT_LIST_DIR}/render_cli.cpp)
# The About box shows the project's version.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/kelvane.cpp TARGET_DIRECTORY kelvane_core PROPERTIES
  COMPILE_DEFINITIONS KELVANE_VERSION="${PROJECT_VERSION}")

# The program: main() of the platform layer plus everything else.
add_executable(kelvane ${PROJECT_SOURCE_DIR}/src/platform/main.cpp)
target_link_libraries(kelvane PRIVATE kelvane_core)
target_compile_definitions(kelvane PRIVATE KELVANE_VERSION="${PROJECT_VERSION}")
set_target_properties(kelvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
