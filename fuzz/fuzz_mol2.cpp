// Feeds arbitrary bytes to the MOL2 reader.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_bonded.h"
#include "fuzz_frames.h"
#include "readers/mol2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputMOL2, ReadMOL2, data, size);
    return FuzzBondedReader(ReadMOL2Record, data, size);
}
