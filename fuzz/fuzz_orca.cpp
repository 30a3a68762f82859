// Feeds arbitrary bytes to ReadOrcaOutput and ReadOrcaOutputModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/orca.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadOrcaOutput, ReadOrcaOutputModes, data, size);
}
