#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "readers/results.h"

class TMolecule;

// Reads text lines into a buffer of fixed size, the way every reader takes its input.
//
// A line is taken up to its line feed (consumed, not stored) or up to the buffer size less one
// character, whichever comes first. The rest of a longer line is either read as the next line,
// possibly empty (LongLines::Split), or dropped up to its line feed (LongLines::Drop). A
// carriage return just before the line feed is not part of the line. A UTF-8 byte-order mark
// where the reader starts is skipped. At the end of the input a read yields an empty line. The
// text is always NUL-terminated.
//
// The reader takes the input in large blocks, so the stream's own position runs ahead of the
// line last read; a caller that reads the stream after this reader clears its state and seeks.
class LineReader {
public:
    enum class LongLines { Split, Drop };

    LineReader(std::istream& in, std::size_t bufferSize, LongLines longLines = LongLines::Split);

    // Reads the next line and returns its text.
    const char* next();
    // Reads the next line and holds it, so that the following next() yields it again.
    const char* peek();
    // Holds the line last read, so that the following next() yields it again.
    void keep() { held_ = true; }
    const char* text() const { return line_.data(); }
    std::size_t length() const { return length_; }
    std::string_view view() const { return std::string_view(line_.data(), length_); }
    // True when the last read reached the end of the input: it yielded the empty line, or a last
    // line without a line feed.
    bool atEnd() const { return atEnd_; }
    // True when the last read found nothing left: its empty line is no line of the input.
    bool pastEnd() const { return pastEnd_; }
    // Number of lines read so far; the first line is line 1. A line yielded again by next()
    // after peek() counts once.
    long lineNumber() const { return number_; }
    // True when the last line equals text exactly, with nothing before or after it.
    bool is(std::string_view text) const { return view() == text; }

    // Goes back to where the input stood when the reader was made. False when the stream cannot
    // seek; the reader is then at the end of the input.
    bool rewind();
    // The bytes of input not yet read as lines; -1 when the stream cannot tell (it cannot seek).
    long long bytesLeft();

private:
    const char* read();
    bool fill();
    // Looks at the next input character without taking it; -1 at the end of the input.
    int peekChar();
    // Drops the input up to and including the next line feed.
    void dropRest();
    void skipByteOrderMark();

    std::istream& in_;
    std::streamoff start_;
    LongLines longLines_;
    std::vector<char> line_;
    std::vector<char> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t length_ = 0;
    long number_ = 0;
    bool atEnd_ = false;
    bool pastEnd_ = false;
    bool exhausted_ = false;
    bool held_ = false;
    bool started_ = false;
};

// The reason a reader gives when rewind() fails.
constexpr const char* kCannotReread = "The file cannot be read from its start again";

// Opens a regular file for reading. A folder opens on some systems but holds no text, and a
// device or pipe (/dev/zero, a FIFO) could block or never end: each counts as a file that
// cannot be opened. When it cannot be opened, reason (where given) receives the system's
// reason, such as "No such file or directory", "Permission denied" or "Is a directory".
bool openRegularFile(const char* fileName, std::ifstream& in, std::string* reason = nullptr);

// The line of the first NUL byte among the first kTextProbe bytes of the input, 0 when there is
// none; the stream is put back where it stood. Text holds none, while text saved as UTF-16
// without a byte-order mark, and every binary file, hold them from the start.
constexpr std::size_t kTextProbe = 64 * 1024;
long firstNulLine(std::istream& in);

// TMolecule::allocate for count atoms, with the reason when it cannot: a count below 0 or above
// MaxAtoms, or not enough memory. line is the count's line, 0 when the atoms were counted. A
// count a file states (with lines, the reader past its count) above kTrustedCount that the
// bytes left cannot hold, one at least an atom, is refused before any memory is taken.
constexpr long long kTrustedCount = 32767;
int allocateAtoms(TMolecule& molecule, long long count, ReadReport& report, long line = 0,
                  LineReader* lines = nullptr);
