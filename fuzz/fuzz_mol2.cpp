// Feeds arbitrary bytes to the MOL2 reader.
#include <cstddef>
#include <cstdint>

#include "fuzz_bonded.h"
#include "readers/mol2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzBondedReader(ReadMOL2Record, data, size);
}
