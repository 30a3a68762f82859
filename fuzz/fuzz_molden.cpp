// Feeds arbitrary bytes to ReadMolden and ReadMoldenModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/molden.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadMolden, ReadMoldenModes, data, size);
}
