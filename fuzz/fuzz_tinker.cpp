// Feeds arbitrary bytes to the Tinker XYZ reader.
#include <cstddef>
#include <cstdint>

#include "fuzz_bonded.h"
#include "readers/tinker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzBondedReader(ReadTinkerXYZRecord, data, size);
}
