// Feeds arbitrary bytes to ReadOrcaOutput and ReadOrcaOutputModes.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "fuzz_frames.h"
#include "readers/orca.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputOrcaOutput, ReadOrcaOutput, data, size);
    return FuzzFormat(ReadOrcaOutput, ReadOrcaOutputModes, data, size);
}
