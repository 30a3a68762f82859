// Feeds arbitrary bytes to ReadGamessOutput and ReadGamessOutputModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/gamess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadGamessOutput, ReadGamessOutputModes, data, size);
}
