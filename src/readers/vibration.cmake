# Normal-mode reader and the current Gaussian layout.
target_sources(kelvane_model PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gaussian.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readvibr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modes.cpp)
