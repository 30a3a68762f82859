# Normal-mode reader and the current Gaussian layout.
target_sources(kelvane_readers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gaussian.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readvibr.cpp)
