// Feeds arbitrary bytes to ReadMmCIF and checks that the molecule stays consistent.
#include <cstddef>
#include <cstdint>

#include "fuzz_structure.h"
#include "readers/mmcif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzStructureReader(ReadMmCIF, data, size);
}
