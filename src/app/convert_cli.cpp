#include "app/convert_cli.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "base/text.h"
#include "model/chemistr.h"
#include "model/frames.h"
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

// Every frame one after the other, each titled "frame k of N" and, where the file gives its
// energy, " energy=E" in hartree, E in the shortest digits that read back the same. A file of
// one structure keeps the title given.
bool framesText(const TMolecule& molecule, const TFrames& frames, const std::string& title,
                std::string& text) {
    if (frames.count() <= 1) {
        text = xyzText(molecule, title);
        return true;
    }
    TMolecule frame;
    const std::string of = " of " + std::to_string(frames.count());
    for (int32_t k = 0; k < frames.count(); ++k) {
        if (!frames.place(k, frame))
            return false;
        std::string comment = "frame " + std::to_string(k + 1) + of;
        if (frames.hasEnergy(k)) {
            char digits[32];
            const std::to_chars_result r =
                std::to_chars(digits, digits + sizeof digits, frames.energy(k));
            comment += " energy=" + std::string(digits, r.ptr);
        }
        text += xyzText(frame, comment);
    }
    return true;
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
    TFrames frames;
    ReadReport report;
    if (ReadMolecule(type, molecule, in, report, frames) != ReadSuccess || molecule.nAtoms == 0) {
        errors << kOpenFailed << "\n"
               << in << "\n"
               << (report.Reason.empty() ? std::string(kNoAtoms) : report.text()) << "\n";
        return 1;
    }
    std::string text;
    if (xyz) {
        if (!framesText(molecule, frames, std::filesystem::path(in).filename().string(), text)) {
            errors << kOpenFailed << "\n" << in << "\nNot enough memory\n";
            return 1;
        }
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
