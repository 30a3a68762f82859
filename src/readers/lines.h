#pragma once

#include <cstddef>
#include <istream>
#include <vector>

// Reads text lines into a buffer of fixed size, the way every structure reader takes its input.
//
// A line is taken up to its line feed (consumed, not stored) or up to the buffer size less one
// character, whichever comes first; the rest of a longer line, possibly empty, is read as the
// next line. A carriage return just before the line feed is not part of the line. At the end of
// the input a read yields an empty line. The text is always NUL-terminated.
//
// The reader takes the input in large blocks, so the stream's own position runs ahead of the
// line last read; a caller that reads the stream after this reader clears its state and seeks.
class LineReader {
public:
    LineReader(std::istream& in, std::size_t bufferSize);

    // Reads the next line and returns its text.
    const char* next();
    const char* text() const { return line_.data(); }
    std::size_t length() const { return length_; }
    // True when the last read reached the end of the input: it yielded the empty line, or a last
    // line without a line feed.
    bool atEnd() const { return atEnd_; }
    // Number of reads so far; the first line is line 1.
    long lineNumber() const { return number_; }
    // True when the last line equals text exactly, with nothing before or after it.
    bool is(const char* text) const;

    // Goes back to where the input stood when the reader was made. False when the stream cannot
    // seek; the reader is then at the end of the input.
    bool rewind();

private:
    bool fill();
    // Looks at the next input character without taking it; -1 at the end of the input.
    int peek();

    std::istream& in_;
    std::streamoff start_;
    std::vector<char> line_;
    std::vector<char> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t length_ = 0;
    long number_ = 0;
    bool atEnd_ = false;
    bool exhausted_ = false;
};
