#include "app/convert_cli.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "base/text.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/filewrite.h"
#include "readers/filetype.h"
#include "readers/molden.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

// The texts of the File Error box, and the outputs known.
constexpr const char* kOpenFailed = "File does not exist or it has a wrong format";
constexpr const char* kNoAtoms = "The file holds no atoms";
constexpr const char* kXyzExtension = ".xyz";
constexpr const char* kMoldenExtension = ".molden";
constexpr const char* kUnknownOutput = "The output is named .xyz or .molden";
constexpr const char* kCannotWrite = "The output cannot be written";

std::string xyzText(const TMolecule& molecule, const std::string& title) {
    std::string s = std::to_string(molecule.Atoms.size()) + "\n" + title + "\n";
    char line[1400]; // room for the largest floats
    for (const TAtom& a : molecule.Atoms) {
        const char* symbol = ChemistryInfo::symbolOf(a.Element);
        std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n", *symbol ? symbol : "X",
                      static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z));
        s += line;
    }
    return s;
}

// Replaces path whole with text, or leaves it as it was.
bool replaceFile(const std::string& path, const std::string& text, std::string& reason) {
    std::string why;
    if (writeWholeFile(path, text, why))
        return true;
    reason = std::string(kCannotWrite) + ": " + why;
    return false;
}

} // namespace

int convertFile(const char* in, const char* out, std::ostream& errors) {
    const std::string output(out);
    const bool xyz = text::endsWithNoCase(output, kXyzExtension);
    if (!xyz && !text::endsWithNoCase(output, kMoldenExtension)) {
        errors << "kelvane: " << output << ": " << kUnknownOutput << "\n";
        return 1;
    }
    const int shown = inputTypeOfFile(in);
    const int type = isInputType(shown) ? shown : InputXYZ;
    TMolecule molecule;
    ReadReport report;
    if (ReadMolecule(type, molecule, in, report) != ReadSuccess || molecule.nAtoms == 0) {
        errors << kOpenFailed << "\n"
               << in << "\n"
               << (report.Reason.empty() ? std::string(kNoAtoms) : report.text()) << "\n";
        return 1;
    }
    std::string text;
    if (xyz) {
        text = xyzText(molecule, std::filesystem::path(in).filename().string());
    } else {
        // Modes where the file has them; a file without is written without.
        TVibration modes;
        const bool read = ReadFrequencies(type, modes, molecule, in) == ReadSuccess;
        std::ostringstream molden;
        WriteMolden(molden, molecule, read ? &modes : nullptr);
        text = molden.str();
    }
    std::string reason;
    if (!replaceFile(output, text, reason)) {
        errors << "kelvane: " << output << ": " << reason << "\n";
        return 1;
    }
    return 0;
}
