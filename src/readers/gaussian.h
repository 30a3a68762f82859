#pragma once

// Gaussian output as Gaussian 98, 03, 09 and 16 print it: geometry blocks headed
// "Standard orientation:" or "Input orientation:" between 70-character rules, and frequency
// sections in the five-column (freq=hpmodes) or three-column form. Also the small text helpers
// that the Gaussian readers of this folder share.

#include <array>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "model/geometry.h"
#include "model/molecule.h"

// Fills the molecule from the last "Standard orientation:" block of the file, or from the last
// "Input orientation:" block when there is none (jobs run with NoSymm). Reads from the stream's
// current position. Result codes as for every structure reader: 0 read, 1 out of memory,
// 4 no such block, a damaged one, or a later block with more atoms than the first of its kind.
// Every failure leaves the molecule without atoms and bonds.
int ReadGaussianCurrentGeometry(TMolecule& molecule, std::istream& in);

namespace gaussian {

// Reads text lines the way the readers of this folder do: a line ends at a line feed, a
// carriage return before it is dropped, and a line longer than the buffer (bufferSize - 1
// characters) is split there, its remainder read as the next line.
class LineReader {
public:
    explicit LineReader(std::istream& in, std::size_t bufferSize = 256);

    // Reads the next line. Returns false, with line empty, when the file had no more text.
    bool next(std::string& line);
    // Whether the last read met the end of the file (also after a last line without line end).
    bool ended() const { return Ended; }
    // Number of lines read so far.
    long number() const { return Number; }

private:
    std::streambuf* Buffer;
    std::size_t Limit;
    bool Ended = false;
    long Number = 0;
};

// Sequential extraction of numbers from one line, like a text stream: white space is skipped
// before each number, and once an extraction fails every later one fails too.
class Scanner {
public:
    explicit Scanner(std::string_view text) : Text(text) {}

    // An optional sign and decimal digits; values beyond 32 bits saturate.
    bool integer(long& value);
    // The longest prefix of sign, digits, decimal point and exponent that forms a number,
    // stored as a 32-bit float; a value beyond the float range becomes the largest float of
    // its sign. The target is left unchanged when nothing can be extracted.
    bool real(float& value);
    bool failed() const { return Failed; }

private:
    void skipSpace();
    std::string_view Text;
    std::size_t Pos = 0;
    bool Failed = false;
};

// The white-space separated words of a line.
std::vector<std::string_view> Words(std::string_view line);
// Whether the whole word is an integer or a real number, and its value.
bool WholeInteger(std::string_view word, long& value);
bool WholeReal(std::string_view word, float& value);

// Normal modes read from a frequency section of the current layout.
struct ModeTable {
    int nModes = 0;
    std::vector<TPoint> Displacement;           // mode k, atom i at k * nAtoms + i
    std::vector<std::array<char, 21>> ModeName; // symmetry and frequency, ten characters each
    std::vector<float> ForceConstant;           // mDyne/A
    std::vector<float> Frequency;               // cm**-1, negative for imaginary modes
};

enum class ModeResult {
    Read,      // table filled
    NoSection, // the file has no frequency section of the current layout
    Unusable,  // the section is damaged or does not match the molecule's atoms
    NoMemory,
};

// Reads the modes of the last frequency section of the current layout (from the stream's
// current position to its end), preferring the five-column form when the same job prints both
// forms. nAtoms is the atom count of the molecule the modes belong to.
ModeResult ReadCurrentModes(std::istream& in, int nAtoms, ModeTable& table);

// Component c (1 x, 2 y, 3 z) of a displacement vector, as the coordinate lines number them.
inline void SetComponent(TPoint& p, long c, float v) {
    if (c == 1) {
        p.x = v;
    } else if (c == 2) {
        p.y = v;
    } else {
        p.z = v;
    }
}

} // namespace gaussian
