// Feeds arbitrary bytes to ReadGamessOutput and ReadGamessOutputModes.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "fuzz_frames.h"
#include "readers/gamess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputGamessOutput, ReadGamessOutput, data, size);
    return FuzzFormat(ReadGamessOutput, ReadGamessOutputModes, data, size);
}
