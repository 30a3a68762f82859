#pragma once

// What the readers of Q-Chem, Psi4, GAMESS and NWChem outputs share: their normal modes are
// printed in blocks of a few columns, a row per quantity ("Frequency:", "IR Intens:", ...) and
// the displacements below. ModeColumns gathers the columns block by block; buildColumnModes
// turns them into the common form of modes.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "model/molecule.h"
#include "readers/results.h"

class LineReader;
class TFrames;
struct TVibration;

struct ModeColumns {
    std::vector<float> Frequency;   // cm**-1, negative for an imaginary mode
    std::vector<std::string> Text;  // the frequency as printed ("-" for an imaginary one)
    std::vector<std::string> Label; // symmetry labels, empty where none is printed
    // Per mode where the file prints them; a table that misses a mode is dropped.
    std::vector<float> ReducedMass, ForceConstant, IR, Raman;
    std::vector<float> Vector;     // 3 * atoms values per mode, x y z of each atom
    std::vector<int16_t> Elements; // the atoms the displacement rows name, where they do
    std::size_t Atoms = 0;

    std::size_t First = 0; // the first column of the block being read

    // Starts a block of count columns: every table grows by count values, NaN until a row of
    // the block fills them, so that the columns stay aligned; First becomes the block's first
    // column. False (nothing grown) when the columns would pass 3 * Atoms.
    bool startBlock(std::size_t count);
    // The displacement of atom a in column First + c, as x y z at p.
    float* vector(std::size_t c, std::size_t a) { return &Vector[((First + c) * Atoms + a) * 3]; }
};

// A labelled row of a block ("Red. Mass:   1.0823   1.0455") and what its values are.
struct LabelledRow {
    enum class Kind { Frequency, Symmetry, Values };
    std::string_view Label; // the row's start, blanks before it left out
    Kind What;
    std::vector<float> ModeColumns::*Table = nullptr; // where Values go
};

// A labelled row of the block being read, its values the line's last count words: true when
// it was read, or when no row's label starts the line (trimmed); false for a damaged row.
bool readLabelledRow(std::string_view line, ModeColumns& c, std::size_t count,
                     const std::vector<LabelledRow>& rows);

// The displacement rows of the block being read, from the next line on: one per atom of the
// molecule, "[index] symbol  x y z  x y z ..." (the index, 1-based, where indexed), the symbols
// noted as the file's elements in the first block. The rows end at the line after the last
// atom's, which must be no such row. False with bad the line at fault when a row is damaged
// (the shape of a row, other values), or with other set when the rows end early or late (at a
// line of another shape or one starting with endWord), as for another molecule.
bool readAtomRows(LineReader& lines, ModeColumns& c, std::size_t count, bool indexed,
                  std::string_view endWord, long& bad, bool& other);

// A line of column numbers that continues the columns read ("   6    7    8    9   10").
bool isColumnNumberRow(std::string_view line, const ModeColumns& c);

// The reason of a block that failed: kOtherMolecule, or damaged with the line.
int blockFailure(ReadReport& report, bool other, const char* damaged, long line);

// A frequency word: a real, with a trailing "i" or "I" for an imaginary mode (Psi4), read as
// a negative value. text receives the value as the mode list shows it.
bool frequencyWord(std::string_view word, float& value, std::string& text);

// The last count words of words as reals, into values from index first on (grown as needed).
bool trailingReals(const std::vector<std::string_view>& words, std::size_t count,
                   std::vector<float>& values, std::size_t first);

// The vibrations of columns for the molecule: all columns when there are vibrationCount of
// them; of 3n columns, those left after dropping the range [dropFirst, dropLast] (0-based, as
// the file names its translations and rotations); otherwise, of up to 3n columns, those left
// after dropping the surplus of smallest absolute frequency (translations and rotations that
// a program lists among its modes). The displacements are taken as
// Cartesian (completeModes scales them to length 1); a reduced mass or force constant the file
// does not print for every mode is derived from the atomic masses (masses, or the element
// table's when it is empty). Fails with kOtherMolecule when the columns are not those of the
// molecule, with kTooFewModes when they are fewer than its vibrations.
constexpr const char* kTooFewModes = "The normal modes end before the molecule's last vibration";
int buildColumnModes(const ModeColumns& columns, const TMolecule& molecule,
                     const std::vector<float>& masses, int dropFirst, int dropLast, TVibration& v,
                     ReadReport& report);

// The atom rows of a geometry block as one program prints them: Words to MaxWords words, the
// symbol at word Symbol, the nuclear charge at Charge (-1: none) and x y z from word X on.
struct AtomRowLayout {
    std::size_t Words, MaxWords;
    int Symbol, Charge, X;
    bool ByCharge; // the element is the charge's (the symbol is a free label), else the symbol's
    const char* Damaged;       // the reason given for a damaged block
    std::string_view End = {}; // a line starting with it (blanks before it) also ends the block
};

// A geometry block, read from the line after its title: up to three lines (a header, a rule, a
// blank line) before the first atom row, then atom rows up to a blank line, a rule or the
// layout's End, which ends it. Coordinates are multiplied by scale (kBohr for a block in bohr).
// False, with bad the line at fault, when the block has no atom row, an atom row is damaged or the
// file ends inside it; atoms then holds what was read.
bool readAtomBlock(LineReader& lines, const AtomRowLayout& layout, double scale,
                   std::vector<TAtom>& atoms, long& bad);

// The layout of the geometry block a line (trimmed) titles, and the scale of its coordinates;
// nullptr for a line that is no such title.
using GeometryTitle = const AtomRowLayout* (*)(std::string_view line, double& scale);

// The last geometry block of the file, whose titles title knows, into the molecule. Result
// codes as for every structure reader: 0 read, 1 out of memory, 4 no block (noGeometry) or a
// damaged one (its layout's reason and line). A failure leaves the molecule without atoms.
int readLastGeometry(TMolecule& molecule, std::istream& in, ReadReport& report, GeometryTitle title,
                     const char* noGeometry);

// What the frame reader of one program looks for, in lines with the blanks around them taken
// off: its geometry titles, the energy it prints once for each geometry (Energy reads it, false
// for any other line), the start of its frequency section, and the reason for an output
// without any geometry.
struct GeometryFrameTexts {
    GeometryTitle Title;
    bool (*Energy)(std::string_view line, double& hartree);
    bool (*Modes)(std::string_view line);
    const char* NoGeometry;
};

// Every geometry block of the file as frames (readers/framelist.h), the energies printed after
// them; a last block the file ends inside is left out with a note when frames come before it.
// Result codes as readLastGeometry.
int readGeometryFrames(TFrames& frames, std::istream& in, ReadReport& report,
                       const GeometryFrameTexts& texts);

// The elements of the geometry block whose title is the line read, empty when the block is
// damaged: the atoms a later mode table belongs to.
std::vector<int16_t> blockElements(LineReader& lines, const AtomRowLayout& layout);
// Whether a line is a rule: dashes alone, blanks around them allowed.
bool isRuleLine(std::string_view line);
