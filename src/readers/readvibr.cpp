#include "readers/readvibr.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

#include "readers/gaussian.h"

TVibration Vibro;

void TVibration::release() {
    Displacement.clear();
    Displacement.shrink_to_fit();
    ModeName.clear();
    ModeName.shrink_to_fit();
    ForceConstant.clear();
    ForceConstant.shrink_to_fit();
    Frequency.clear();
    Frequency.shrink_to_fit();
    nModes = 0;
    CurrentMode = 0;
}

int PadLine(char* line) {
    const std::size_t length = std::strlen(line);
    for (std::size_t i = length; i < 80; ++i) {
        line[i] = ' ';
    }
    line[80] = '\0';
    return static_cast<int>(length);
}

namespace {

// The frequency section of an older Gaussian version, found by its marker line. Blocks of up
// to five modes, each:
//   mode numbers
//   symmetry labels          columns 26-35, 36-45, ...: one ten-character field per mode
//   frequencies              columns 24-33, 34-43, ...: one ten-character field per mode
//   reduced masses           not used
//   force constants          reals from column 25 on
//   four lines               not used
//   3n coordinate lines      coordinate (1-3), atom (1-n), element, one real per mode
const char kMarker[] = " reduced masses (AMU), force constants (mDyne/A) and normal coordinates:";
constexpr std::size_t kLineBuffer = 256; // lines of at most 255 characters
constexpr int kSymmetryColumn = 26;
constexpr int kFrequencyColumn = 24;
constexpr int kForceColumn = 25;
constexpr int kFieldWidth = 10;
constexpr int kModesPerBlock = 5;
constexpr int kSkippedLines = 4;
constexpr int kMaxModes = 32767;

enum class Outcome {
    Read,
    NoSection, // nothing touched
    Failed,    // tables released
    NoMemory,  // tables released
};

// Copies a line into a padded 80-column buffer as PadLine leaves it.
void Padded(const std::string& line, char (&buffer)[kLineBuffer]) {
    const std::size_t n = std::min(line.size(), kLineBuffer - 1);
    std::memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
    PadLine(buffer);
}

Outcome ReadBlocks(gaussian::LineReader& lines, TVibration& v, int n, int nModes) {
    std::string line;
    char buffer[kLineBuffer];
    for (int first = 0; first < nModes; first += kModesPerBlock) {
        const int last = std::min(first + kModesPerBlock, nModes);

        lines.next(line);
        {
            gaussian::Scanner s(line);
            for (int k = first; k < last; ++k) {
                long number = 0;
                if (!s.integer(number) || number != k + 1) {
                    return Outcome::Failed;
                }
            }
        }

        lines.next(line);
        Padded(line, buffer);
        for (int k = first; k < last; ++k) {
            std::memcpy(v.ModeName[k].data(),
                        buffer + kSymmetryColumn - 1 + kFieldWidth * (k - first), kFieldWidth);
        }

        lines.next(line);
        Padded(line, buffer);
        {
            for (int k = first; k < last; ++k) {
                std::memcpy(v.ModeName[k].data() + kFieldWidth,
                            buffer + kFrequencyColumn - 1 + kFieldWidth * (k - first), kFieldWidth);
            }
            gaussian::Scanner s(std::string_view(buffer + kFrequencyColumn - 1));
            for (int k = first; k < last; ++k) {
                s.real(v.Frequency[k]);
            }
        }

        lines.next(line);
        lines.next(line);
        if (line.size() >= kForceColumn - 1) {
            gaussian::Scanner s(std::string_view(line).substr(kForceColumn - 1));
            for (int k = first; k < last; ++k) {
                s.real(v.ForceConstant[k]);
            }
        }

        for (int i = 0; i < kSkippedLines; ++i) {
            lines.next(line);
        }

        v.Displacement.resize(static_cast<std::size_t>(last) * static_cast<std::size_t>(n));
        for (long j = 0; j < 3L * n; ++j) {
            lines.next(line);
            gaussian::Scanner s(line);
            long c = 0, a = 0, e = 0;
            if (!s.integer(c) || !s.integer(a) || !s.integer(e) || c != j % 3 + 1 ||
                a != j / 3 + 1) {
                return Outcome::Failed;
            }
            for (int k = first; k < last; ++k) {
                float value = 0.0f;
                if (!s.real(value)) {
                    break; // the rest of the line stays 0
                }
                gaussian::SetComponent(v.Displacement[static_cast<std::size_t>(k) * n + (a - 1)], c,
                                       value);
            }
        }
    }
    return Outcome::Read;
}

Outcome ReadOlderLayout(TVibration& v, const TMolecule& molecule, std::istream& in) {
    std::string line;
    long markers = 0;
    {
        gaussian::LineReader lines(in, kLineBuffer);
        while (lines.next(line)) {
            if (line == kMarker) {
                ++markers;
            }
        }
    }
    in.clear();
    in.seekg(0);
    if (markers == 0) {
        return Outcome::NoSection;
    }

    // The blocks follow the second-to-last marker line, or the only one.
    gaussian::LineReader lines(in, kLineBuffer);
    const long skip = std::max(markers - 1, 1L);
    for (long seen = 0; seen < skip && lines.next(line);) {
        if (line == kMarker) {
            ++seen;
        }
    }

    v.Molecule = &molecule;
    const int n = molecule.nAtoms;
    const int nModes = 3 * n - 6;
    v.release();
    // A single atom has no modes, and a count beyond 16 bits cannot be listed.
    if (nModes < 0 || nModes > kMaxModes) {
        return Outcome::Failed;
    }
    try {
        v.ModeName.assign(static_cast<std::size_t>(nModes), std::array<char, 21>{});
        v.Frequency.assign(static_cast<std::size_t>(nModes), 0.0f);
        v.ForceConstant.assign(static_cast<std::size_t>(nModes), 0.0f);
        // Displacement grows block by block, so a file too short for its molecule never sizes
        // the whole table.
        const Outcome r = ReadBlocks(lines, v, n, nModes);
        if (r != Outcome::Read) {
            v.release();
            return r;
        }
    } catch (const std::bad_alloc&) {
        v.release();
        return Outcome::NoMemory;
    }
    v.nModes = static_cast<int16_t>(nModes);
    return Outcome::Read;
}

// A kept CurrentMode that the new list has no line for becomes 0.
void KeepCurrentMode(TVibration& v, int16_t current) {
    v.CurrentMode = current >= 0 && current < v.nModes ? current : 0;
}

} // namespace

int ReadGaussianVibro(TVibration& vibration, const TMolecule& molecule, std::istream& in) {
    const int16_t current = vibration.CurrentMode;
    const Outcome older = ReadOlderLayout(vibration, molecule, in);
    if (older == Outcome::Read) {
        KeepCurrentMode(vibration, current);
        return 0;
    }
    if (older == Outcome::NoMemory) {
        return 1;
    }

    // Current Gaussian versions print the section differently.
    in.clear();
    in.seekg(0);
    gaussian::ModeTable table;
    const gaussian::ModeResult r = gaussian::ReadCurrentModes(in, molecule.nAtoms, table);
    switch (r) {
    case gaussian::ModeResult::NoSection:
        return 4;
    case gaussian::ModeResult::Unusable:
        vibration.Molecule = &molecule;
        vibration.release();
        return 4;
    case gaussian::ModeResult::NoMemory:
        vibration.Molecule = &molecule;
        vibration.release();
        return 1;
    case gaussian::ModeResult::Read:
        break;
    }
    vibration.Molecule = &molecule;
    vibration.Displacement = std::move(table.Displacement);
    vibration.ModeName = std::move(table.ModeName);
    vibration.ForceConstant = std::move(table.ForceConstant);
    vibration.Frequency = std::move(table.Frequency);
    vibration.nModes = static_cast<int16_t>(table.nModes);
    KeepCurrentMode(vibration, current);
    return 0;
}

int ReadFrequencies(int type, TVibration& vibration, const TMolecule& molecule,
                    const char* fileName) {
    if (fileName == nullptr) {
        return 2;
    }
    // Only a regular file is read: a folder holds no text, and a device or pipe could block
    // or never end. Either counts as a file that cannot be opened.
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return 2;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return 2;
    }
    if (type != 2) {
        return 4;
    }
    return ReadGaussianVibro(vibration, molecule, in);
}
