# Sources of this area: target_sources(...).
target_sources(kelvane_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vibphys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vibphys.h
  ${CMAKE_CURRENT_LIST_DIR}/spectrum_cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrum_cli.h
  ${CMAKE_CURRENT_LIST_DIR}/vibro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vibrodia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animation.h
  ${CMAKE_CURRENT_LIST_DIR}/movie.h
  ${CMAKE_CURRENT_LIST_DIR}/movie.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ffmpeg_calls.h
  ${CMAKE_CURRENT_LIST_DIR}/ffmpeg_calls.cpp)
