# Resources of this area: target_sources(kelvane_core PRIVATE ...).
target_sources(kelvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vibrodlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picturedlg.cpp)
