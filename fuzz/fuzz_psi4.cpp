// Feeds arbitrary bytes to ReadPsi4Output and ReadPsi4OutputModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/psi4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadPsi4Output, ReadPsi4OutputModes, data, size);
}
