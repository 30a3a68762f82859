# Fuzz targets of this area: kelvane_fuzz(name source.cpp).
kelvane_fuzz(xyz fuzz_xyz.cpp)
kelvane_fuzz(pdb fuzz_pdb.cpp)
kelvane_fuzz(gaussian fuzz_gaussian.cpp)

if(KELVANE_FUZZ)
  # The readers, not only the entry points, must carry the fuzzer's coverage and the sanitizers;
  # anything else linked with them in this build gets the sanitizer runtime.
  target_compile_options(kelvane_model PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(kelvane_model INTERFACE -fsanitize=address,undefined)
endif()
