# Structure file readers: XYZ, PDB, Gaussian output geometry, and the dispatch.
target_sources(kelvane_readers PRIVATE
  lines.cpp
  readxyz.cpp)
