# Fuzz targets of this area: kelvane_fuzz(name source.cpp).
kelvane_fuzz(vibro fuzz_vibro.cpp)
kelvane_fuzz(gaussian_current fuzz_gaussian_current.cpp)
if(KELVANE_FUZZ)
  # The readers under test are compiled into the fuzzers themselves, with the fuzzers' flags,
  # so that libFuzzer sees their coverage and AddressSanitizer watches them.
  target_sources(fuzz_vibro PRIVATE
    ${PROJECT_SOURCE_DIR}/src/readers/readvibr.cpp
    ${PROJECT_SOURCE_DIR}/src/readers/gaussian.cpp)
  target_sources(fuzz_gaussian_current PRIVATE ${PROJECT_SOURCE_DIR}/src/readers/gaussian.cpp)
endif()
