// Feeds arbitrary bytes to the molfile and SD file reader.
// Then every frame of the same bytes, as ReadMolecule reads them (fuzz_frames.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_bonded.h"
#include "fuzz_frames.h"
#include "readers/molfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(InputMolfile, ReadMolfile, data, size);
    return FuzzBondedReader(ReadMolfileRecord, data, size);
}
