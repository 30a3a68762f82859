# Structure file readers: XYZ, PDB, Gaussian output geometry, and the dispatch.
target_sources(kelvane_readers PRIVATE
  lines.cpp
  readxyz.cpp
  trajectory.cpp
  framelist.cpp)
# The small-molecule formats that list their bonds, and the bonds of PDB "CONECT" records.
target_sources(kelvane_readers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bondlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/molfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mol2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdbconect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tinker.cpp)
# The one way files are opened (plain or gzip-compressed), and the PDBx/mmCIF reader over gemmi.
target_sources(kelvane_readers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mmcif.cpp)
