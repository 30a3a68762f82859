# Settings-file (profile) functions.
target_sources(kelvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/profile.h
  ${CMAKE_CURRENT_LIST_DIR}/profile_seams.h
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filewrite.h)
# Files of the program's own state (the recent files).
target_sources(kelvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/statefile.h
  ${CMAKE_CURRENT_LIST_DIR}/statefile.cpp)
# Pixels out of bitmaps and PNG files made in memory.
target_sources(kelvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/imagefile.h
  ${CMAKE_CURRENT_LIST_DIR}/imagefile.cpp)
