# Sources of this area: target_sources(...).
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vibphys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vibphys.h
  ${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrum.h
  ${CMAKE_CURRENT_LIST_DIR}/spectrum_cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrum_cli.h
  ${CMAKE_CURRENT_LIST_DIR}/vibro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vibrodia.cpp)
# The spectrum's sums run over every mode at every wavenumber: vectorised.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp TARGET_DIRECTORY kelvane_core
  PROPERTIES COMPILE_OPTIONS "-O3")
