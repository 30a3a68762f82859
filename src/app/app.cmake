# Sources of this area: target_sources(...).
# The application, main window and plot pane, and the rotation palette.
target_sources(kelvane_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/kelvane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kelvane.h
  ${CMAKE_CURRENT_LIST_DIR}/convert_cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_cli.h
  ${CMAKE_CURRENT_LIST_DIR}/pointer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/playback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readprogress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readprogress.h
  ${CMAKE_CURRENT_LIST_DIR}/tools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tools.h
  ${CMAKE_CURRENT_LIST_DIR}/picture.h
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picturedia.h
  ${CMAKE_CURRENT_LIST_DIR}/picturedia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_cli.h
  ${CMAKE_CURRENT_LIST_DIR}/render_cli.cpp)
# The About box shows the project's version.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/kelvane.cpp TARGET_DIRECTORY kelvane_app PROPERTIES
  COMPILE_DEFINITIONS KELVANE_VERSION="${PROJECT_VERSION}")

# The program: its command line (main) over everything else.
add_executable(kelvane ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kelvane PRIVATE kelvane_app)
target_compile_definitions(kelvane PRIVATE KELVANE_VERSION="${PROJECT_VERSION}")
set_target_properties(kelvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
