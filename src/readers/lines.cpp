/*
 * Cuts a stream into lines held in one fixed-size buffer, and does the checks readers need before
 * trusting a file: that it is a regular one, where its first NUL byte is, and whether an atom
 * count is plausible. LineReader fills a block, copies each line out of it and returns a pointer
 * to its own buffer, so a line's text lasts only until the next one is read. peek and next share
 * that buffer through held_. Because blocks are read ahead, the stream's own position runs in
 * front of the line being handled.
 */
#include "readers/lines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "model/molecule.h"

namespace {

// Input is taken in blocks of this size; lines are cut from the block without further calls on
// the stream.
constexpr std::size_t kBlockSize = 64 * 1024;

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

// The stream's position at construction is where rewind returns to. At least two bytes are needed,
// one character and the terminator: with one, room in read would be 0 and out[len - 1] would fall
// before the buffer.
LineReader::LineReader(std::istream& in, std::size_t bufferSize, LongLines longLines)
    : in_(in), start_(static_cast<std::streamoff>(in.tellg())), longLines_(longLines),
      line_(bufferSize < 2 ? 2 : bufferSize, '\0'), block_(kBlockSize) {}

// Replaces the whole block, so it is called only when pos_ has reached end_. A short last block
// marks the input exhausted but its bytes are still served; the next call then returns false
// without touching the stream.
bool LineReader::fill() {
    if (exhausted_)
        return false;
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    const std::streamsize got = in_.gcount();
    if (!in_)
        exhausted_ = true; // end of the input (or a read error, taken as the end)
    if (got <= 0) {
        exhausted_ = true;
        return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
}

int LineReader::peekChar() {
    if (pos_ == end_ && !fill())
        return -1;
    // The cast keeps byte 0xFF at 255, distinct from the -1 that means end of input.
    return static_cast<unsigned char>(block_[pos_]);
}

void LineReader::skipByteOrderMark() {
    started_ = true;
    // The first block holds the whole mark unless the input is shorter than it.
    if (peekChar() < 0 || end_ - pos_ < 3)
        return;
    if (std::memcmp(block_.data() + pos_, kByteOrderMark, 3) == 0)
        pos_ += 3;
}

void LineReader::dropRest() {
    // Discards up to and including the line feed, over as many blocks as the line spans.
    for (;;) {
        if (pos_ == end_ && !fill()) {
            atEnd_ = true;
            return;
        }
        const char* from = block_.data() + pos_;
        if (const void* lf = std::memchr(from, '\n', end_ - pos_)) {
            pos_ += static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
            return;
        }
        pos_ = end_;
    }
}

const char* LineReader::next() {
    if (held_) {
        held_ = false;
        return line_.data();
    }
    return read();
}

// Reads ahead at most once: repeated calls return the same line, and the following next hands it
// over. The line number advances at the peek, not at that next.
const char* LineReader::peek() {
    if (!held_) {
        read();
        held_ = true;
    }
    return line_.data();
}

const char* LineReader::read() {
    if (!started_)
        skipByteOrderMark();
    ++number_;
    atEnd_ = false;
    pastEnd_ = false;
    const std::size_t room = line_.size() - 1;
    char* out = line_.data();
    std::size_t len = 0;
    // Tells an unterminated last line from no line at all. "abc" without a line feed is returned
    // with atEnd_ set, and only the read after it sets pastEnd_.
    bool any = false;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            atEnd_ = true;
            pastEnd_ = !any;
            break;
        }
        any = true;
        const char* from = block_.data() + pos_;
        const std::size_t avail = end_ - pos_;
        const std::size_t take = avail < room - len ? avail : room - len;
        // The search stops at the room left in the buffer; a line feed just beyond it is handled
        // below, once the buffer is full.
        if (const void* lf = std::memchr(from, '\n', take)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
            std::memcpy(out + len, from, n);
            len += n;
            pos_ += n + 1;
            // Tested in the output and not in the block, since the carriage return may have come
            // from the block before.
            if (len > 0 && out[len - 1] == '\r')
                --len;
            break;
        }
        std::memcpy(out + len, from, take);
        len += take;
        pos_ += take;
        if (len == room) {
            // The buffer is full and the line is split here, unless all that is left of it is
            // the line end: a carriage return stored last belongs to a line feed that follows.
            const int following = peekChar();
            // The look ahead may have loaded a new block, which is harmless because the line is
            // already copied. With room for 5, "abcd\r" followed by a line feed becomes "abcd",
            // and the line feed is consumed.
            if (out[len - 1] == '\r' && following == '\n') {
                --len;
                ++pos_;
            } else if (following == '\n') {
                if (longLines_ == LongLines::Drop)
                    ++pos_; // nothing of the line is left to drop
            } else if (following >= 0 && longLines_ == LongLines::Drop) {
                dropRest();
            }
            break;
        }
    }
    out[len] = '\0';
    length_ = len;
    return out;
}

bool LineReader::rewind() {
    pos_ = end_ = 0;
    number_ = 0;
    held_ = false;
    // Back at the start, a byte order mark has to be skipped again.
    started_ = false;
    // The error state left by reaching the end must be cleared first, or seekg would do nothing.
    in_.clear();
    if (start_ >= 0)
        in_.seekg(start_);
    if (start_ < 0 || in_.fail()) {
        // Without a position to return to, later reads give end of input instead of continuing
        // from the wrong place.
        exhausted_ = true;
        return false;
    }
    exhausted_ = false;
    return true;
}

// Adds the unread part of the block to what the stream still has, then restores the stream's
// position. For a 100000-byte file with 1000 bytes of its first block used, that is 64536 + 34464
// = 99000. Gives -1 when the stream cannot tell its end.
long long LineReader::bytesLeft() {
    const long long held = static_cast<long long>(end_ - pos_);
    if (exhausted_)
        return held;
    const std::streampos at = in_.tellg();
    if (at < 0)
        return -1;
    in_.seekg(0, std::ios::end);
    const std::streampos end = in_.tellg();
    in_.seekg(at);
    if (end < 0 || in_.fail()) {
        in_.clear();
        in_.seekg(at);
        return -1;
    }
    return held + static_cast<long long>(end - at);
}

bool openRegularFile(const char* fileName, std::ifstream& in, std::string* reason) {
    auto fail = [reason](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!fileName)
        return fail("No file name");
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (std::filesystem::is_directory(status))
        return fail(std::make_error_code(std::errc::is_a_directory).message());
    // A path that does not exist passes this test, so that the failed open supplies the system's
    // own reason.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return fail("Not a regular file");
    // Cleared so that an error left by an earlier call is not reported as the reason.
    errno = 0;
    in.open(fileName, std::ios::binary);
    if (in.is_open())
        return true;
    // The stream keeps no reason of its own: the system's is in errno, or in the status error.
    if (errno != 0)
        return fail(std::generic_category().message(errno));
    return fail(error ? error.message() : std::string("The file cannot be opened"));
}

// Gives the line, counted from 1, of the first NUL within the first kTextProbe bytes, or 0 if
// there is none: "a\nb" followed by a NUL gives 2. The stream is put back where it was.
long firstNulLine(std::istream& in) {
    const std::streampos start = in.tellg();
    std::vector<char> probe(kTextProbe);
    in.read(probe.data(), static_cast<std::streamsize>(probe.size()));
    const std::size_t got = in.gcount() > 0 ? static_cast<std::size_t>(in.gcount()) : 0;
    // An input shorter than the probe sets the fail state, which would block the seek back.
    in.clear();
    in.seekg(start);
    const char* begin = probe.data();
    const void* nul = std::memchr(begin, '\0', got);
    if (!nul)
        return 0;
    long line = 1;
    for (const char* p = begin; p != static_cast<const char*>(nul); ++p)
        line += *p == '\n' ? 1 : 0;
    return line;
}

int allocateAtoms(TMolecule& molecule, long long count, ReadReport& report, long line,
                  LineReader* lines) {
    if (count < 0) {
        molecule.release();
        return report.fail(ReadNoMemory, "A negative atom count", line);
    }
    if (count > MaxAtoms) {
        molecule.release();
        return report.fail(ReadNoMemory, "More atoms than the limit of " + std::to_string(MaxAtoms),
                           line);
    }
    if (lines && count > kTrustedCount) {
        const long long room = lines->bytesLeft();
        // An atom takes at least one byte of text, so a count above the bytes left cannot be true
        // and is refused before memory is taken for it. An unknown size (-1) skips the test.
        if (room >= 0 && count > room) {
            molecule.release();
            return report.fail(ReadBadFormat,
                               "The file is too short for its " + std::to_string(count) + " atoms",
                               line);
        }
    }
    if (!molecule.allocate(static_cast<int>(count)))
        return report.fail(ReadNoMemory,
                           "Not enough memory for " + std::to_string(count) + " atoms");
    return ReadSuccess;
}
