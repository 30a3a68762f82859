// Feeds arbitrary bytes to ReadFchk and ReadFchkModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/fchk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadFchk, ReadFchkModes, data, size);
}
