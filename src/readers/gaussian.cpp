#include "readers/gaussian.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <streambuf>
#include <system_error>

namespace gaussian {

LineReader::LineReader(std::istream& in, std::size_t bufferSize)
    : Buffer(in.rdbuf()), Limit(bufferSize > 1 ? bufferSize - 1 : 1) {}

bool LineReader::next(std::string& line) {
    line.clear();
    Ended = false;
    if (Buffer == nullptr) {
        Ended = true;
        return false;
    }
    using Traits = std::char_traits<char>;
    bool any = false;
    bool lineFeed = false;
    while (line.size() < Limit) {
        const Traits::int_type c = Buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            Ended = true;
            break;
        }
        any = true;
        if (Traits::to_char_type(c) == '\n') {
            lineFeed = true;
            break;
        }
        line.push_back(Traits::to_char_type(c));
    }
    if (!lineFeed && !Ended && line.size() == Limit) {
        // A line of exactly the buffer's length still ends at its line feed.
        const Traits::int_type c = Buffer->sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            Ended = true;
        } else if (Traits::to_char_type(c) == '\n') {
            Buffer->sbumpc();
            lineFeed = true;
        }
    }
    if ((lineFeed || Ended) && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (any) {
        ++Number;
    }
    return any;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the longest prefix of text that forms a real number; 0 when there is none.
// magnitude is the number's decimal order (its exponent plus its integer digits), so that a
// value the conversion cannot hold is known to be too large or too small.
std::size_t RealPrefix(std::string_view text, long& magnitude) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    long leading = 0; // significant digits before the point
    long zerosAfterPoint = 0;
    bool significant = false;
    while (i < text.size() && IsDigit(text[i])) {
        if (text[i] != '0' || significant) {
            significant = true;
            ++leading;
        }
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            if (!significant) {
                if (text[i] == '0') {
                    ++zerosAfterPoint;
                } else {
                    significant = true;
                }
            }
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                if (exponent < 100000) {
                    exponent = exponent * 10 + (text[j] - '0');
                }
                ++j;
            }
            if (negative) {
                exponent = -exponent;
            }
            i = j;
        }
    }
    magnitude = (leading > 0 ? leading : -zerosAfterPoint) + exponent;
    return i;
}

// Converts a real-number prefix as RealPrefix found it.
float ToFloat(std::string_view number, long magnitude) {
    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = magnitude > 0 ? static_cast<double>(FLT_MAX) : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    if (!(value <= static_cast<double>(FLT_MAX))) {
        value = static_cast<double>(FLT_MAX);
    }
    const float f = static_cast<float>(value);
    return negative ? -f : f;
}

// Length of the integer at the start of text (optional sign, digits); 0 when there is none.
std::size_t IntegerPrefix(std::string_view text, long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    long long v = 0;
    while (i < text.size() && IsDigit(text[i])) {
        if (v <= static_cast<long long>(INT_MAX)) {
            v = v * 10 + (text[i] - '0');
        }
        ++i;
    }
    if (i == start) {
        return 0;
    }
    if (negative) {
        v = -v;
    }
    v = std::clamp<long long>(v, INT_MIN, INT_MAX);
    value = static_cast<long>(v);
    return i;
}

} // namespace

void Scanner::skipSpace() {
    while (Pos < Text.size() && IsSpace(Text[Pos])) {
        ++Pos;
    }
}

bool Scanner::integer(long& value) {
    if (Failed) {
        return false;
    }
    skipSpace();
    long v = 0;
    const std::size_t n = IntegerPrefix(Text.substr(Pos), v);
    if (n == 0) {
        Failed = true;
        return false;
    }
    Pos += n;
    value = v;
    return true;
}

bool Scanner::real(float& value) {
    if (Failed) {
        return false;
    }
    skipSpace();
    long magnitude = 0;
    const std::string_view rest = Text.substr(Pos);
    const std::size_t n = RealPrefix(rest, magnitude);
    if (n == 0) {
        Failed = true;
        return false;
    }
    value = ToFloat(rest.substr(0, n), magnitude);
    Pos += n;
    return true;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

bool WholeInteger(std::string_view word, long& value) {
    long v = 0;
    if (word.empty() || IntegerPrefix(word, v) != word.size()) {
        return false;
    }
    value = v;
    return true;
}

bool WholeReal(std::string_view word, float& value) {
    long magnitude = 0;
    if (word.empty() || RealPrefix(word, magnitude) != word.size()) {
        return false;
    }
    value = ToFloat(word, magnitude);
    return true;
}

} // namespace gaussian

namespace {

using gaussian::LineReader;
using gaussian::Scanner;

// Geometry block of the current layout:
//   title, rule, two header lines, rule, one line per atom, rule.
// Atom lines: center number, atomic number, [atomic type,] x, y, z (angstrom); the type column
// is there when the header names it.
// Titles: 25 blanks, "Standard orientation:", 25 blanks (71 characters); 26 blanks,
// "Input orientation:", 26 blanks (70 characters); some jobs print the standard title with 19
// blanks and nothing after it. The trailing blanks are not required, so that a file whose
// trailing blanks were stripped on the way still reads; the rule after the title tells these
// blocks from those of the older layout.
const std::string kStandardTitle = std::string(25, ' ') + "Standard orientation:";
const std::string kStandardTitleShort = std::string(19, ' ') + "Standard orientation:";
const std::string kInputTitle = std::string(26, ' ') + "Input orientation:";
const std::string kRule = " " + std::string(69, '-'); // 70 characters

constexpr long kMaxAtoms = 32767; // atom counts are 16-bit

enum BlockKind { kStandard = 0, kInput = 1, kNoBlock = 2 };

BlockKind TitleKind(const std::string& line) {
    std::string_view title(line);
    while (!title.empty() && title.back() == ' ') {
        title.remove_suffix(1);
    }
    if (title == kStandardTitle || title == kStandardTitleShort) {
        return kStandard;
    }
    if (title == kInputTitle) {
        return kInput;
    }
    return kNoBlock;
}

struct BlockAtom {
    long Center = 0;
    long Element = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// What the file holds of one kind of block.
struct KindState {
    bool Seen = false;
    bool Damaged = false;
    std::size_t FirstSize = 0;
    std::vector<BlockAtom> Last;
};

int16_t ToInt16(long v) {
    return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
}

// Reads the rest of a block whose title and first rule have been read. Returns false when the
// block is damaged (no second rule, a center number out of order, the end of the file before
// the closing rule, more atoms than a molecule can hold). A line that ends a damaged block
// without belonging to it is left in line, with pending set, for the caller to look at.
bool ReadBlock(LineReader& lines, std::string& line, bool& pending, std::vector<BlockAtom>& atoms) {
    atoms.clear();
    bool typeColumn = false;
    for (int i = 0; i < 2; ++i) {
        if (!lines.next(line)) {
            return false;
        }
        for (std::string_view w : gaussian::Words(line)) {
            typeColumn = typeColumn || w == "Type";
        }
    }
    if (!lines.next(line)) {
        return false;
    }
    if (line != kRule) {
        pending = true;
        return false;
    }
    while (true) {
        if (!lines.next(line)) {
            return false;
        }
        if (line == kRule) {
            return !atoms.empty();
        }
        if (static_cast<long>(atoms.size()) >= kMaxAtoms) {
            return false;
        }
        Scanner s(line);
        BlockAtom a;
        if (!s.integer(a.Center) || a.Center != static_cast<long>(atoms.size()) + 1) {
            pending = true;
            return false;
        }
        // As in the older layout, a number that cannot be read leaves it and the rest at 0.
        long type = 0;
        if (s.integer(a.Element) && (!typeColumn || s.integer(type)) && s.real(a.x) &&
            s.real(a.y)) {
            s.real(a.z);
        }
        atoms.push_back(a);
    }
}

} // namespace

int ReadGaussianCurrentGeometry(TMolecule& molecule, std::istream& in) {
    KindState kinds[2];
    try {
        LineReader lines(in);
        std::string line;
        bool pending = false; // line holds a line not yet looked at
        std::vector<BlockAtom> block;
        while (pending || lines.next(line)) {
            pending = false;
            const BlockKind kind = TitleKind(line);
            if (kind == kNoBlock) {
                continue;
            }
            if (!lines.next(line)) {
                break;
            }
            if (line != kRule) {
                // A title of another layout; the line after it may start a block itself.
                pending = true;
                continue;
            }
            KindState& state = kinds[kind];
            const bool first = !state.Seen;
            state.Seen = true;
            if (!ReadBlock(lines, line, pending, block)) {
                state.Damaged = true;
                continue;
            }
            if (first) {
                state.FirstSize = block.size();
            } else if (block.size() > state.FirstSize) {
                // The atom array is sized from the first block, as in the older layout.
                state.Damaged = true;
            }
            state.Last.swap(block);
        }
    } catch (const std::bad_alloc&) {
        molecule.release();
        return 1;
    }

    const KindState& chosen = kinds[kinds[kStandard].Seen ? kStandard : kInput];
    if (!chosen.Seen || chosen.Damaged || chosen.Last.empty()) {
        molecule.release();
        return 4;
    }
    const int n = static_cast<int>(chosen.Last.size());
    if (!molecule.allocate(n)) {
        molecule.release();
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        const BlockAtom& a = chosen.Last[static_cast<std::size_t>(i)];
        TAtom& atom = molecule.Atoms[static_cast<std::size_t>(i)];
        atom.x = a.x;
        atom.y = a.y;
        atom.z = a.z;
        atom.Element = ToInt16(a.Element);
        std::memset(atom.Label, 0, sizeof atom.Label);
    }
    return 0;
}

namespace {

// Frequency section of the current layout. Its header ends with one of two lines:
//   " Harmonic frequencies (cm**-1), IR intensities (KM/Mole), Raman scattering"
//   " activities (A**4/AMU), depolarization ratios for plane and unpolarized"
//   " incident light, reduced masses (AMU), force constants (mDyne/A),"
//   " and normal coordinates:"
// Gaussian 98 ends the header with the older single line kOldHeaderEnd instead.
// Then blocks of up to five modes (freq=hpmodes) or three modes:
//   mode numbers; symmetry labels; labelled lines "Frequencies ---" (five-column form) or
//   "Frequencies --" (three-column form), reduced masses, force constants, intensities and,
//   with Raman, further ones; then
//   five-column: " Coord Atom Element:" and 3n lines "coordinate atom element v1 ... v5";
//   three-column: "  Atom  AN      X      Y      Z ..." and n lines "atom an x y z x y z ...".
// Which labelled lines appear varies with the job, so they are found by their labels.
const std::string kHarmonicStart = " Harmonic frequencies (cm**-1)";
const std::string kHeaderEnd = " and normal coordinates:";
const std::string kOldHeaderEnd =
    " reduced masses (AMU), force constants (mDyne/A) and normal coordinates:";
constexpr long kHeaderLines = 3; // the header end comes at most this many lines after its start
constexpr int kMaxLabelledLines = 32;
constexpr int kMaxModes = 32767; // mode counts are 16-bit

struct SectionStart {
    long Line = 0;  // blocks start after this line (counted from 1)
    long Epoch = 0; // geometry blocks printed before the section
};

// A line reader with one line of look-ahead.
class Lines {
public:
    explicit Lines(std::istream& in) : Reader(in) {}
    // The next line without taking it; false at the end of the file.
    const std::string* peek() {
        if (!Held) {
            Held = Reader.next(Line);
            HasLine = Held;
            Held = true;
        }
        return HasLine ? &Line : nullptr;
    }
    const std::string* take() {
        const std::string* line = peek();
        Held = false;
        return line;
    }
    bool skip(long count) {
        for (long i = 0; i < count; ++i) {
            if (take() == nullptr) {
                return false;
            }
        }
        return true;
    }

private:
    LineReader Reader;
    std::string Line;
    bool Held = false;
    bool HasLine = false;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && gaussian::IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && gaussian::IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A labelled line "  Label words --- values": the label with its blanks collapsed, the
// number of hyphens after it and the values.
struct Labelled {
    std::string Label;
    int Dashes = 0;
    std::vector<std::string_view> Values;
};

bool SplitLabelled(std::string_view line, Labelled& out) {
    const std::size_t pos = line.find("--");
    if (pos == std::string_view::npos) {
        return false;
    }
    out.Label.clear();
    for (std::string_view w : gaussian::Words(line.substr(0, pos))) {
        if (!out.Label.empty()) {
            out.Label += ' ';
        }
        out.Label.append(w.data(), w.size());
    }
    std::size_t end = pos;
    while (end < line.size() && line[end] == '-') {
        ++end;
    }
    out.Dashes = static_cast<int>(end - pos);
    if (out.Label.empty() || (end < line.size() && !gaussian::IsSpace(line[end]))) {
        return false;
    }
    out.Values = gaussian::Words(line.substr(end));
    return true;
}

bool Reals(const std::vector<std::string_view>& words, std::size_t from, std::size_t count,
           std::vector<float>& values) {
    if (words.size() < from + count) {
        return false;
    }
    values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!gaussian::WholeReal(words[from + i], values[i])) {
            return false;
        }
    }
    return true;
}

bool IntegerWord(const std::vector<std::string_view>& words, std::size_t i, long& value) {
    return i < words.size() && gaussian::WholeInteger(words[i], value);
}

enum class Form { Unknown, Five, Three };

struct SectionResult {
    gaussian::ModeResult Result = gaussian::ModeResult::Unusable;
    Form Shape = Form::Unknown;
};

// Reads the blocks of one section, from its first mode numbers line.
SectionResult ReadSection(Lines& lines, int n, gaussian::ModeTable& table) {
    using gaussian::ModeResult;
    SectionResult r;
    const long maxModes = std::min<long>(3L * n, kMaxModes);
    long total = 0;
    std::vector<float> values;
    std::vector<std::string_view> words;
    Labelled labelled;
    while (true) {
        // Mode numbers: the block's modes, continuing the count. Any other line ends the
        // section.
        const std::string* line = lines.peek();
        if (line == nullptr) {
            break;
        }
        words = gaussian::Words(*line);
        const std::size_t width = r.Shape == Form::Three ? 3 : 5;
        if (words.empty() || words.size() > width) {
            break;
        }
        bool numbers = true;
        for (std::size_t i = 0; i < words.size() && numbers; ++i) {
            long v = 0;
            numbers = gaussian::WholeInteger(words[i], v) && v == total + 1 + static_cast<long>(i);
        }
        if (!numbers) {
            break;
        }
        const std::size_t m = words.size();
        lines.take();
        if (total + static_cast<long>(m) > maxModes) {
            return r;
        }

        // Symmetry labels, one per mode.
        line = lines.take();
        if (line == nullptr) {
            return r;
        }
        std::vector<std::string> symmetry;
        for (std::string_view w : gaussian::Words(*line)) {
            symmetry.emplace_back(w);
        }
        if (symmetry.size() != m) {
            return r;
        }

        // Labelled lines up to the coordinate header.
        std::vector<std::string> frequencyText;
        std::vector<float> frequency;
        std::vector<float> force(m, 0.0f);
        Form shape = Form::Unknown;
        bool header = false;
        for (int count = 0; count <= kMaxLabelledLines && !header; ++count) {
            line = lines.take();
            if (line == nullptr) {
                return r;
            }
            if (!SplitLabelled(*line, labelled)) {
                const std::string_view t = Trim(*line);
                words = gaussian::Words(t);
                if (shape == Form::Five && t == "Coord Atom Element:") {
                    header = true;
                } else if (shape == Form::Three && words.size() >= 2 && words[0] == "Atom" &&
                           words[1] == "AN") {
                    header = true;
                } else {
                    return r;
                }
                break;
            }
            if (labelled.Label == "Frequencies") {
                if (labelled.Dashes != 2 && labelled.Dashes != 3) {
                    return r;
                }
                shape = labelled.Dashes == 3 ? Form::Five : Form::Three;
                if (!Reals(labelled.Values, 0, m, frequency) || labelled.Values.size() != m) {
                    return r;
                }
                for (std::string_view w : labelled.Values) {
                    frequencyText.emplace_back(w);
                }
            } else if (labelled.Label == "Force constants" || labelled.Label == "Frc consts") {
                if (!Reals(labelled.Values, 0, m, force) || labelled.Values.size() != m) {
                    return r;
                }
            }
        }
        if (!header || shape == Form::Unknown || (r.Shape != Form::Unknown && shape != r.Shape) ||
            m > (shape == Form::Three ? 3u : 5u)) {
            return r;
        }
        r.Shape = shape;

        // Coordinates of every atom in every mode of the block.
        const std::size_t base = static_cast<std::size_t>(total) * static_cast<std::size_t>(n);
        try {
            table.Displacement.resize(base + m * static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            r.Result = ModeResult::NoMemory;
            return r;
        }
        const long rows = shape == Form::Five ? 3L * n : n;
        long c = 0, a = 0, e = 0;
        for (long j = 0; j < rows; ++j) {
            line = lines.take();
            if (line == nullptr) {
                return r;
            }
            words = gaussian::Words(*line);
            if (shape == Form::Five) {
                if (words.size() != 3 + m || !IntegerWord(words, 0, c) || c != j % 3 + 1 ||
                    !IntegerWord(words, 1, a) || a != j / 3 + 1 || !IntegerWord(words, 2, e) ||
                    !Reals(words, 3, m, values)) {
                    return r;
                }
                for (std::size_t k = 0; k < m; ++k) {
                    gaussian::SetComponent(
                        table.Displacement[base + k * n + static_cast<std::size_t>(a - 1)], c,
                        values[k]);
                }
            } else {
                if (words.size() != 2 + 3 * m || !IntegerWord(words, 0, a) || a != j + 1 ||
                    !IntegerWord(words, 1, e) || !Reals(words, 2, 3 * m, values)) {
                    return r;
                }
                for (std::size_t k = 0; k < m; ++k) {
                    table.Displacement[base + k * n + static_cast<std::size_t>(j)] =
                        TPoint(values[3 * k], values[3 * k + 1], values[3 * k + 2]);
                }
            }
        }
        // A further coordinate line means the file's molecule has more atoms than this one.
        if (const std::string* next = lines.peek()) {
            words = gaussian::Words(*next);
            if (shape == Form::Five && words.size() == 3 + m && IntegerWord(words, 0, c) &&
                c >= 1 && c <= 3 && IntegerWord(words, 1, a) && a == n + 1) {
                return r;
            }
            if (shape == Form::Three && words.size() == 2 + 3 * m && IntegerWord(words, 0, a) &&
                a == n + 1) {
                return r;
            }
        }

        for (std::size_t k = 0; k < m; ++k) {
            std::array<char, 21> name{};
            std::snprintf(name.data(), name.size(), "%10.10s%10.10s", symmetry[k].c_str(),
                          frequencyText[k].c_str());
            table.ModeName.push_back(name);
            table.Frequency.push_back(frequency[k]);
            table.ForceConstant.push_back(force[k]);
        }
        total += static_cast<long>(m);
    }
    if (total == 0) {
        return r;
    }
    table.nModes = static_cast<int>(total);
    r.Result = ModeResult::Read;
    return r;
}

SectionResult ReadSectionAt(std::istream& in, const SectionStart& start, int n,
                            gaussian::ModeTable& table) {
    in.clear();
    in.seekg(0);
    Lines lines(in);
    table = gaussian::ModeTable();
    if (!lines.skip(start.Line)) {
        return SectionResult();
    }
    try {
        return ReadSection(lines, n, table);
    } catch (const std::bad_alloc&) {
        SectionResult r;
        r.Result = gaussian::ModeResult::NoMemory;
        return r;
    }
}

} // namespace

namespace gaussian {

ModeResult ReadCurrentModes(std::istream& in, int nAtoms, ModeTable& table) {
    // First pass: where the last two sections start, and whether a geometry block lies
    // between them (then they belong to different jobs).
    SectionStart last, previous;
    int found = 0;
    {
        in.clear();
        in.seekg(0);
        LineReader lines(in);
        std::string line;
        long harmonic = -kHeaderLines - 1;
        long epoch = 0;
        while (lines.next(line)) {
            const long number = lines.number();
            if (line.compare(0, kHarmonicStart.size(), kHarmonicStart) == 0) {
                harmonic = number;
            } else if ((line == kHeaderEnd || line == kOldHeaderEnd) &&
                       number - harmonic <= kHeaderLines) {
                previous = last;
                last.Line = number;
                last.Epoch = epoch;
                found = std::min(found + 1, 2);
            } else if (TitleKind(line) != kNoBlock) {
                ++epoch;
            }
        }
    }
    if (found == 0) {
        return ModeResult::NoSection;
    }
    if (nAtoms <= 0) {
        return ModeResult::Unusable;
    }

    SectionResult result = ReadSectionAt(in, last, nAtoms, table);
    if (result.Result == ModeResult::Read && result.Shape == Form::Five) {
        return result.Result;
    }
    if (found == 2 && previous.Epoch == last.Epoch) {
        // freq=hpmodes prints the five-column form first and the three-column form after it.
        ModeTable five;
        const SectionResult r = ReadSectionAt(in, previous, nAtoms, five);
        if (r.Result == ModeResult::Read && r.Shape == Form::Five) {
            table = std::move(five);
            return r.Result;
        }
    }
    return result.Result;
}

} // namespace gaussian
