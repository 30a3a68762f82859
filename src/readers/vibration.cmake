# Normal-mode reader and the current Gaussian layout.
target_sources(kelvane_readers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gaussian.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readvibr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modes.cpp)
# Other programs' outputs and formats.
target_sources(kelvane_readers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/orca.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fchk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/molden.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orcahess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats.cpp)
