# Resources of this area: target_sources(kelvane_core PRIVATE ...).
target_sources(kelvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/optdlg.cpp)
