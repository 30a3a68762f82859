// Feeds arbitrary bytes to ReadQChemOutput and ReadQChemOutputModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/qchem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadQChemOutput, ReadQChemOutputModes, data, size);
}
