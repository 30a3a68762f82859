# Structure file readers: XYZ, PDB, Gaussian output geometry, and the dispatch.
target_sources(kelvane_model PRIVATE
  lines.cpp
  text.cpp
  readxyz.cpp)
