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
# Q-Chem, Psi4, GAMESS-US and Firefly, NWChem outputs.
target_sources(kelvane_readers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/modecolumns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qchem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/psi4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gamess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nwchem.cpp)
