// Feeds arbitrary bytes to ReadNWChemOutput and ReadNWChemOutputModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/nwchem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadNWChemOutput, ReadNWChemOutputModes, data, size);
}
