# Resources of this area: target_sources(kelvane_app PRIVATE ...).
target_sources(kelvane_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vibrodlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picturedlg.cpp)
