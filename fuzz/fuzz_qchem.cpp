// Feeds arbitrary bytes to ReadQChemOutput and ReadQChemOutputModes.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "fuzz_frames.h"
#include "readers/qchem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputQChemOutput, ReadQChemOutput, data, size);
    return FuzzFormat(ReadQChemOutput, ReadQChemOutputModes, data, size);
}
