// Feeds arbitrary bytes to ReadGaussianOutput and checks that the molecule stays consistent.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_frames.h"
#include "fuzz_structure.h"
#include "readers/readxyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputGaussianOutput, ReadGaussianOutput, data, size);
    return FuzzStructureReader(ReadGaussianOutput, data, size);
}
