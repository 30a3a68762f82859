# Sources of this area: target_sources(...).
target_sources(kelvane_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/optcmds.cpp)
