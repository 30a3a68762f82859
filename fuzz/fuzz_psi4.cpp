// Feeds arbitrary bytes to ReadPsi4Output and ReadPsi4OutputModes.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "fuzz_frames.h"
#include "readers/psi4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputPsi4Output, ReadPsi4Output, data, size);
    return FuzzFormat(ReadPsi4Output, ReadPsi4OutputModes, data, size);
}
