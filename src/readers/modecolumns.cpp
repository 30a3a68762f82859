/*
 * Gathers normal modes printed in side-by-side columns, and atom tables under a title, from lines
 * of text. For modes, startBlock widens the tables of ModeColumns, the row readers fill the
 * columns from First on, and buildColumnModes picks the vibrations out of what was gathered. For
 * geometries, a callback recognises a title line and gives the layout and scale, and one block
 * reader takes the rows below it, whether the last table or a series of frames is wanted. The
 * block readers advance the caller's LineReader, so each starts where the one before it stopped.
 */
#include "readers/modecolumns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "base/text.h"
#include "model/frames.h"
#include "readers/formats.h"
#include "readers/framelist.h"
#include "readers/lines.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/trajectory.h"

namespace {

// Marks a value that no line has filled; NaN is unequal to itself, hence the isnan test in
// complete.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

// Whether the table holds a value for every kept column (per column, width values).
bool complete(const std::vector<float>& table, const std::vector<std::size_t>& kept,
              std::size_t width = 1) {
    for (std::size_t j : kept)
        for (std::size_t i = 0; i < width; ++i)
            if ((j + 1) * width > table.size() || std::isnan(table[j * width + i]))
                return false;
    return true;
}

// The columns kept: see buildColumnModes.
bool keptColumns(const ModeColumns& c, int vibrations, int dropFirst, int dropLast,
                 std::vector<std::size_t>& kept) {
    // Water has 3 vibrations: 3 columns are all kept, 9 columns with dropFirst 0 and dropLast 5
    // keep columns 6, 7 and 8, and fewer than 3 or more than 9 are refused.
    const std::size_t total = c.Frequency.size();
    kept.clear();
    if (total == static_cast<std::size_t>(vibrations)) {
        kept.resize(total);
        std::iota(kept.begin(), kept.end(), std::size_t{0});
        return true;
    }
    if (total < static_cast<std::size_t>(vibrations) || total > 3 * c.Atoms)
        return false;
    const std::size_t drop = total - static_cast<std::size_t>(vibrations);
    std::vector<bool> dropped(total, false);
    // The range is inclusive, counts from 0 and is used only for a full table of 3 columns an
    // atom. It must cover exactly the surplus, or the wrong number of modes would be left.
    if (dropFirst >= 0 && total == 3 * c.Atoms) {
        if (dropLast < dropFirst || static_cast<std::size_t>(dropLast - dropFirst + 1) != drop ||
            static_cast<std::size_t>(dropLast) >= total)
            return false;
        std::fill(dropped.begin() + dropFirst, dropped.begin() + dropLast + 1, true);
    } else {
        // Without a range to use, the surplus columns nearest to zero go. Magnitudes are compared,
        // so a strong imaginary mode, held as a negative number, is kept; of equal ones the
        // earlier column goes first.
        std::vector<std::size_t> order(total);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::fabs(c.Frequency[a]) < std::fabs(c.Frequency[b]);
        });
        for (std::size_t i = 0; i < drop; ++i)
            dropped[order[i]] = true;
    }
    for (std::size_t j = 0; j < total; ++j)
        if (!dropped[j])
            kept.push_back(j);
    return true;
}

} // namespace

// Must run before the rows of a block are read. Columns are appended, so earlier values stay in
// place: for 3 atoms, blocks of 5 and 4 columns give First 0 and then 5, and a further block is
// refused because it would pass 9. A refusal leaves the tables as they were.
bool ModeColumns::startBlock(std::size_t count) {
    First = Frequency.size();
    const std::size_t size = First + count;
    if (count == 0 || size > 3 * Atoms)
        return false;
    Frequency.resize(size, kUnset);
    Text.resize(size);
    Label.resize(size);
    for (std::vector<float>* table : {&ReducedMass, &ForceConstant, &IR, &Raman})
        table->resize(size, kUnset);
    Vector.resize(size * Atoms * 3, kUnset);
    return true;
}

// An imaginary frequency is held as a negative number: "212.5i" gives -212.5 and the text
// "-212.5".
bool frequencyWord(std::string_view word, float& value, std::string& text) {
    const bool imaginary = word.size() > 1 && (word.back() == 'i' || word.back() == 'I');
    if (imaginary)
        word.remove_suffix(1);
    if (!text::wholeReal(word, value))
        return false;
    if (imaginary) {
        value = -std::fabs(value);
        text = "-" + std::string(word);
    } else {
        text = std::string(word);
    }
    return true;
}

// Counts from the end of the line, so a label of any number of words may stand in front. On false,
// values before the faulty word may already be written.
bool trailingReals(const std::vector<std::string_view>& words, std::size_t count,
                   std::vector<float>& values, std::size_t first) {
    if (words.size() < count || values.size() < first + count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!text::wholeReal(words[words.size() - count + i], values[first + i]))
            return false;
    return true;
}

// The checks that can fail come before v is touched, so a failure leaves it as it was. Its lists
// are appended to and must come in empty.
int buildColumnModes(const ModeColumns& c, const TMolecule& molecule,
                     const std::vector<float>& masses, int dropFirst, int dropLast, TVibration& v,
                     ReadReport& report) {
    std::vector<std::size_t> kept;
    // A single atom has no vibrations: a table for it is another molecule's.
    if (!sameAtoms(molecule, c.Atoms, c.Elements) || c.Frequency.empty() ||
        vibrationCount(molecule) == 0)
        return report.fail(ReadBadFormat, kOtherMolecule);
    // Every block has a row per atom of the molecule: fewer modes than its vibrations are a
    // table cut short.
    if (c.Frequency.size() < static_cast<std::size_t>(vibrationCount(molecule)))
        return report.fail(ReadBadFormat, kTooFewModes);
    if (!keptColumns(c, vibrationCount(molecule), dropFirst, dropLast, kept))
        return report.fail(ReadBadFormat, kOtherMolecule);
    const std::size_t n = c.Atoms;
    if (!complete(c.Frequency, kept) || !complete(c.Vector, kept, n * 3))
        return report.fail(ReadBadFormat, "A normal mode without its frequency or displacements");
    v.nModes = static_cast<int32_t>(kept.size());
    v.Displacement.resize(kept.size() * n);
    // A table is taken when it covers every mode kept (the translations and rotations left out
    // need none).
    const bool reduced = complete(c.ReducedMass, kept);
    const bool force = complete(c.ForceConstant, kept);
    const bool ir = complete(c.IR, kept);
    const bool raman = complete(c.Raman, kept);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::size_t j = kept[k];
        const float* d = &c.Vector[j * n * 3];
        for (std::size_t a = 0; a < n; ++a)
            v.Displacement[k * n + a] = TPoint(d[3 * a], d[3 * a + 1], d[3 * a + 2]);
        v.ModeName.push_back(makeModeName(c.Label[j], c.Text[j]));
        v.Frequency.push_back(c.Frequency[j]);
        // The flags were settled before the loop, so each of these lists gets a value for every
        // mode or for none.
        if (reduced)
            v.ReducedMass.push_back(c.ReducedMass[j]);
        if (force)
            v.ForceConstant.push_back(c.ForceConstant[j]);
        if (ir)
            v.IRIntensity.push_back(c.IR[j]);
        if (raman)
            v.RamanActivity.push_back(c.Raman[j]);
    }
    // A force constant printed without a reduced mass would not match the derived one.
    if (!reduced)
        v.ForceConstant.clear();
    completeModes(v, molecule, masses, reduced, reduced && force);
    return ReadSuccess;
}

namespace {

// Fills atom only when the whole line fits, so a failed attempt leaves the caller's atom alone.
// The layout's positions must lie below layout.Words, since the word count is the only bound
// checked before they are used.
bool atomRow(std::string_view line, const AtomRowLayout& layout, double scale, TAtom& atom) {
    const std::vector<std::string_view> w = text::words(line);
    if (w.size() < layout.Words || w.size() > layout.MaxWords)
        return false;
    float xyz[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!text::wholeReal(w[static_cast<std::size_t>(layout.X + i)], xyz[i]))
            return false;
    int16_t element = 0;
    float charge = 0.0f;
    if (layout.Charge >= 0 && !text::wholeReal(w[static_cast<std::size_t>(layout.Charge)], charge))
        return false;
    const std::string_view symbol = w[static_cast<std::size_t>(layout.Symbol)];
    if (!text::isLetter(symbol[0]))
        return false;
    if (!layout.ByCharge)
        element = elementFromWord(symbol);
    // The charge gives the element when ByCharge is set or the symbol is unknown: 8.0 gives 8.
    // From 0.5 it rounds to at least 1, and below 32767 it fits an int16_t; otherwise the element
    // stays 0.
    if (element == 0 && charge >= 0.5f && charge < 32767.0f)
        element = static_cast<int16_t>(std::lround(charge));
    atom = TAtom();
    atom.Element = element;
    atom.x = static_cast<float>(xyz[0] * scale);
    atom.y = static_cast<float>(xyz[1] * scale);
    atom.z = static_cast<float>(xyz[2] * scale);
    return true;
}

} // namespace

bool isRuleLine(std::string_view line) {
    const std::string_view t = text::trim(line);
    return !t.empty() && t.find_first_not_of('-') == std::string_view::npos;
}

// Starts with the reader on the title line. On true the line that ended the table has been
// consumed and atoms holds at least one row; on false atoms may be partly filled.
bool readAtomBlock(LineReader& lines, const AtomRowLayout& layout, double scale,
                   std::vector<TAtom>& atoms, long& bad) {
    constexpr int kLeadLines = 3;
    atoms.clear();
    TAtom atom;
    for (int i = 0;; ++i) {
        lines.next();
        // Up to three header lines may come before the rows, so the first row must be the fourth
        // line read at the latest.
        if (lines.pastEnd() || i > kLeadLines) {
            bad = lines.lineNumber();
            return false;
        }
        if (atomRow(lines.view(), layout, scale, atom))
            break;
    }
    for (;;) {
        if (atoms.size() >= static_cast<std::size_t>(MaxAtoms)) {
            bad = lines.lineNumber();
            return false;
        }
        atoms.push_back(atom);
        lines.next();
        // A last line without its line feed is what is left of a line cut short.
        if (lines.pastEnd() || lines.atEnd()) {
            bad = lines.lineNumber();
            return false;
        }
        const std::string_view t = text::trim(lines.view());
        if (t.empty() || isRuleLine(t) ||
            (!layout.End.empty() && t.substr(0, layout.End.size()) == layout.End))
            return true;
        // A line that neither ends the table nor fits it counts as damage; taken as an end, it
        // would leave the table short without notice.
        if (!atomRow(lines.view(), layout, scale, atom)) {
            bad = lines.lineNumber();
            return false;
        }
    }
}

int readLastGeometry(TMolecule& molecule, std::istream& in, ReadReport& report, GeometryTitle title,
                     const char* noGeometry) {
    constexpr std::size_t kLineBuffer = 1024;
    LineReader lines(in, kLineBuffer);
    std::vector<TAtom> atoms, block;
    bool found = false;
    long bad = 0;
    double scale = 1.0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const AtomRowLayout* layout = title(text::trim(lines.view()), scale);
        if (!layout)
            continue;
        // A damaged table fails the read even after a good one, since an earlier geometry would
        // otherwise pass for the last.
        if (!readAtomBlock(lines, *layout, scale, block, bad)) {
            molecule.release();
            return report.fail(ReadBadFormat, layout->Damaged, bad);
        }
        atoms.swap(block);
        found = true;
    }
    if (!found) {
        molecule.release();
        return report.fail(ReadBadFormat, noGeometry);
    }
    if (const int code = allocateAtoms(molecule, static_cast<long long>(atoms.size()), report))
        return code;
    std::copy(atoms.begin(), atoms.end(), molecule.Atoms.begin());
    return ReadSuccess;
}

std::vector<int16_t> blockElements(LineReader& lines, const AtomRowLayout& layout) {
    std::vector<TAtom> block;
    std::vector<int16_t> elements;
    long bad = 0;
    // The scale does not matter, as only the elements are kept. A table that was read has at least
    // one atom, so an empty result means that it could not be read.
    if (readAtomBlock(lines, layout, 1.0, block, bad))
        for (const TAtom& atom : block)
            elements.push_back(atom.Element);
    return elements;
}

// A line that no label matches gives true, so false means a damaged row. The first match wins, so
// a label that begins another one must come after it. startBlock must have run for the same count,
// as the values go to the columns from c.First on.
bool readLabelledRow(std::string_view line, ModeColumns& c, std::size_t count,
                     const std::vector<LabelledRow>& rows) {
    for (const LabelledRow& row : rows) {
        if (!text::startsWith(line, row.Label))
            continue;
        const std::vector<std::string_view> w = text::words(line);
        if (w.size() <= count)
            return false;
        const std::size_t from = w.size() - count;
        switch (row.What) {
        case LabelledRow::Kind::Frequency:
            for (std::size_t j = 0; j < count; ++j)
                if (!frequencyWord(w[from + j], c.Frequency[c.First + j], c.Text[c.First + j]))
                    return false;
            return true;
        case LabelledRow::Kind::Symmetry:
            for (std::size_t j = 0; j < count; ++j)
                c.Label[c.First + j] = std::string(w[from + j]);
            return true;
        case LabelledRow::Kind::Values:
            return trailingReals(w, count, c.*row.Table, c.First);
        }
    }
    return true;
}

// Reads one line more than there are atoms, to see that the table ends there. other tells a table
// of another size from a damaged one: it is set when an extra row follows or a line has another
// shape, but not for a wrong index or symbol. At the end of the input and on an unreadable number
// it is not written, so the caller must start it at false.
bool readAtomRows(LineReader& lines, ModeColumns& c, std::size_t count, bool indexed,
                  std::string_view endWord, long& bad, bool& other) {
    const std::size_t head = indexed ? 2 : 1;
    for (std::size_t a = 0; a <= c.Atoms; ++a) {
        const std::vector<std::string_view> w = text::words(lines.next());
        bad = lines.lineNumber();
        if (lines.pastEnd() || lines.atEnd())
            return false;
        const bool shape = w.size() == head + 3 * count && (endWord.empty() || w[0] != endWord);
        long index = 0;
        // shape comes first because w[head - 1] is sure to exist only when the word count is
        // right. An indexed row of 3 columns has 2 + 9 = 11 words.
        const bool row =
            shape && text::isLetter(w[head - 1][0]) &&
            (!indexed || (text::wholeInteger(w[0], index) && index == static_cast<long>(a) + 1));
        if (a == c.Atoms) {
            other = row;
            return !row;
        }
        if (!row) {
            other = !shape;
            return false;
        }
        if (c.First == 0)
            c.Elements.push_back(elementFromWord(w[head - 1]));
        for (std::size_t j = 0; j < count; ++j) {
            float* d = c.vector(j, a);
            for (std::size_t x = 0; x < 3; ++x)
                if (!text::wholeReal(w[head + 3 * j + x], d[x]))
                    return false;
        }
    }
    return false;
}

// Must be asked before startBlock, which adds to Frequency. After 6 columns "7 8 9" starts the
// next block and "1 2 3" does not; the words after the first need only be integers.
bool isColumnNumberRow(std::string_view line, const ModeColumns& c) {
    const std::vector<std::string_view> w = text::words(line);
    long k = 0;
    if (w.empty() || !text::wholeInteger(w[0], k) || k != static_cast<long>(c.Frequency.size()) + 1)
        return false;
    for (std::string_view word : w)
        if (!text::wholeInteger(word, k))
            return false;
    return true;
}

int blockFailure(ReadReport& report, bool other, const char* damaged, long line) {
    return report.fail(ReadBadFormat, other ? kOtherMolecule : damaged, line);
}

int readGeometryFrames(TFrames& frames, std::istream& in, ReadReport& report,
                       const GeometryFrameTexts& texts) {
    constexpr std::size_t kLineBuffer = 1024;
    LineReader lines(in, kLineBuffer);
    GeometryFrames gather(frames);
    std::vector<TAtom> block;
    long bad = 0;
    double scale = 1.0;
    double energy = 0.0;
    try {
        for (lines.next(); !lines.pastEnd(); lines.next()) {
            const std::string_view line = text::trim(lines.view());
            if (line.empty())
                continue;
            // A line goes to the first test that claims it: energy, then modes, then title.
            if (texts.Energy(line, energy)) {
                gather.energy(energy);
                continue;
            }
            if (texts.Modes(line)) {
                gather.modes();
                continue;
            }
            const AtomRowLayout* layout = texts.Title(line, scale);
            if (!layout)
                continue;
            if (!readAtomBlock(lines, *layout, scale, block, bad)) {
                // A table cut by the end of the input costs only that frame when an earlier one
                // was read, and the note tells of it. Damage further up, or in the first frame,
                // fails the read.
                if ((lines.pastEnd() || lines.atEnd()) && gather.count() > 0) {
                    frames.Note = kLastFrameCut;
                    return ReadSuccess;
                }
                return report.fail(ReadBadFormat, layout->Damaged, bad);
            }
            if (!gather.geometry(block))
                return report.fail(ReadNoMemory, "Not enough memory");
        }
    } catch (const std::bad_alloc&) {
        return report.fail(ReadNoMemory, "Not enough memory");
    }
    return gather.count() > 0 ? ReadSuccess : report.fail(ReadBadFormat, texts.NoGeometry);
}
