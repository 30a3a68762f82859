# Settings-file (profile) functions.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/profile.h
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp)
