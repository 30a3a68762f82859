# Resources of this area: target_sources(kelvane_settings PRIVATE ...).
target_sources(kelvane_settings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/optdlg.cpp)
