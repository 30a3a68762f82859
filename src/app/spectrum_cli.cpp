/*
 * Turns one input file into a spectrum file without opening a window. The output's extension is
 * settled before anything is read, then the molecule and its modes are read and the spectrum is
 * computed once. That one result goes to the CSV, SVG or PNG writer. A failure at any step puts
 * its message on the caller's stream and ends with 1.
 */
#include "app/spectrum_cli.h"

#include <ostream>
#include <sstream>
#include <string>

#include "app/picture.h"
#include "base/text.h"
#include "model/molecule.h"
#include "platform/filewrite.h"
#include "readers/filetype.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "ui/spectrum_window.h"

namespace {

constexpr const char* kCsvExtension = ".csv";
// The picture's size, as writeSpectrumPicture draws it.
constexpr int kSpectrumWidth = 1200, kSpectrumHeight = 600;
constexpr const char* kPngExtension = ".png";
constexpr const char* kSvgExtension = ".svg";
constexpr const char* kUnknownOutput = "The spectrum is written as .csv, .png or .svg";
constexpr const char* kNoModes = "No vibrational information in the file";
constexpr const char* kCannotWrite = "The output cannot be written";

// The file's molecule and its modes, as File, Open and Vibration, Read take them.
bool readModes(const char* in, TMolecule& molecule, TVibration& modes, std::string& reason) {
    // A file whose type is not an input type is still tried, as XYZ.
    const int shown = inputTypeOfFile(in);
    const int type = isInputType(shown) ? shown : InputXYZ;
    ReadReport report;
    // The order matters: ReadFrequencies takes the molecule that ReadMolecule has just filled. The
    // || stops at the first failure, so modes are not looked for when the molecule was not read or
    // has no atoms.
    if (ReadMolecule(type, molecule, in, report) != ReadSuccess || molecule.nAtoms == 0 ||
        ReadFrequencies(type, modes, molecule, in, report) != ReadSuccess) {
        // The first line is the same whichever of the two reads failed; the report's text follows
        // only when it has a reason to give.
        reason = std::string(kNoModes) + "\n" + in +
                 (report.Reason.empty() ? std::string() : "\n" + report.text());
        return false;
    }
    return true;
}

} // namespace

int writeSpectrumFile(const char* out, const char* in, const SpectrumSettings& settings,
                      std::ostream& errors) {
    const std::string output(out);
    const bool csv = text::endsWithNoCase(output, kCsvExtension);
    const bool svg = text::endsWithNoCase(output, kSvgExtension);
    // PNG is the case left over: once this test has passed, an output that is neither csv nor svg
    // must end in .png.
    if (!csv && !svg && !text::endsWithNoCase(output, kPngExtension)) {
        errors << "kelvane: " << output << ": " << kUnknownOutput << "\n";
        return 1;
    }
    TMolecule molecule;
    TVibration modes;
    std::string reason;
    if (!readModes(in, molecule, modes, reason)) {
        errors << reason << "\n";
        return 1;
    }
    const SpectrumData data = computeSpectrum(modes, settings);
    if (!data.error.empty()) {
        errors << "kelvane: " << in << ": " << data.error << "\n";
        return 1;
    }
    if (data.equalHeights)
        errors << "kelvane: " << in << ": " << kEqualSticksNote << "\n";
    if (csv) {
        // The whole table is built in memory first, so that the file is written in a single call.
        std::ostringstream text;
        writeSpectrumCsv(text, data);
        // Replaced whole or not at all.
        if (!writeWholeFile(output, text.str(), reason)) {
            errors << "kelvane: " << output << ": " << kCannotWrite << "\n";
            return 1;
        }
        return 0;
    }
    if (svg) {
        // The lambda holds data and settings by reference; both outlive the call that draws with
        // it.
        const auto draw = [&](HDC dc) { drawSpectrumOn(dc, data, settings); };
        if (!writeDrawingSvg(output, kSpectrumWidth, kSpectrumHeight, draw, reason)) {
            errors << "kelvane: " << output << ": " << reason << "\n";
            return 1;
        }
        return 0;
    }
    if (!writeSpectrumPicture(output, data, settings, reason)) {
        errors << "kelvane: " << output << ": " << reason << "\n";
        return 1;
    }
    return 0;
}
