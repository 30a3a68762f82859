// Feeds arbitrary bytes to ReadNWChemOutput and ReadNWChemOutputModes.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "fuzz_frames.h"
#include "readers/nwchem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputNWChemOutput, ReadNWChemOutput, data, size);
    return FuzzFormat(ReadNWChemOutput, ReadNWChemOutputModes, data, size);
}
