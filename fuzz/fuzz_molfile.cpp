// Feeds arbitrary bytes to the molfile and SD file reader.
#include <cstddef>
#include <cstdint>

#include "fuzz_bonded.h"
#include "readers/molfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzBondedReader(ReadMolfileRecord, data, size);
}
