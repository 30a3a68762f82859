// Feeds arbitrary bytes to ReadGaussianOutput and checks that the molecule stays consistent.
#include <cstddef>
#include <cstdint>

#include "fuzz_structure.h"
#include "readers/readxyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzStructureReader(ReadGaussianOutput, data, size);
}
