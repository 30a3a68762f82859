// Feeds arbitrary bytes, as a file, to the input that decompresses gzip and to the reader its
// content picks, and checks that the molecule and report stay consistent.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/molecule.h"
#include "readers/filetype.h"
#include "readers/input.h"
#include "readers/readxyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kelvane-fuzz-gzip-" + std::to_string(getpid())))
            .string();
    // A bomb decompresses for as long as the bound allows: a small bound keeps runs quick.
    InputFile::setInflateLimit(std::uint64_t{64} << 20);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const int shown = inputTypeOfFile(path.c_str());
    TMolecule m;
    ReadReport report;
    const int code = ReadMolecule(isInputType(shown) ? shown : InputXYZ, m, path.c_str(), report);
    std::remove(path.c_str());
    if ((code == ReadSuccess) != report.Reason.empty() || code == ReadCancelled)
        std::abort();
    if (m.nAtoms < 0 || m.Atoms.size() != static_cast<size_t>(m.nAtoms) ||
        (code != ReadSuccess && m.nAtoms != 0))
        std::abort();
    return 0;
}
