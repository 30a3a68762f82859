# Fuzz targets of this area: kelvane_fuzz(name source.cpp).
kelvane_fuzz(vibro fuzz_vibro.cpp)
kelvane_fuzz(gaussian_current fuzz_gaussian_current.cpp)
