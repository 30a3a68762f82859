// Feeds arbitrary bytes to the PDB reader and then to the "CONECT" records' reader, as a PDB
// file is read.
#include <cstddef>
#include <cstdint>

#include "fuzz_bonded.h"
#include "readers/pdbconect.h"
#include "readers/readxyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TMolecule m;
    ReadReport report;
    int code = ReadPDB(m, in, report);
    if (code == ReadSuccess) {
        in.clear();
        in.seekg(0);
        code = ReadPDBConect(m, in, report);
    }
    CheckBondedRead(code, m, report);
    return 0;
}
