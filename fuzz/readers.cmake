# Fuzz targets of this area: kelvane_fuzz(name source.cpp).
kelvane_fuzz(xyz fuzz_xyz.cpp)
kelvane_fuzz(pdb fuzz_pdb.cpp)
kelvane_fuzz(gaussian fuzz_gaussian.cpp)

