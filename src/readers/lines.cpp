#include "readers/lines.h"

#include <cstring>

namespace {

// Input is taken in blocks of this size; lines are cut from the block without further calls on
// the stream.
constexpr std::size_t BlockSize = 64 * 1024;

} // namespace

LineReader::LineReader(std::istream& in, std::size_t bufferSize)
    : in_(in), start_(static_cast<std::streamoff>(in.tellg())),
      line_(bufferSize < 2 ? 2 : bufferSize, '\0'), block_(BlockSize) {}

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

int LineReader::peek() {
    if (pos_ == end_ && !fill())
        return -1;
    return static_cast<unsigned char>(block_[pos_]);
}

const char* LineReader::next() {
    ++number_;
    atEnd_ = false;
    const std::size_t room = line_.size() - 1;
    char* out = line_.data();
    std::size_t len = 0;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            atEnd_ = true;
            break;
        }
        const char* from = block_.data() + pos_;
        const std::size_t avail = end_ - pos_;
        const std::size_t take = avail < room - len ? avail : room - len;
        if (const void* lf = std::memchr(from, '\n', take)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
            std::memcpy(out + len, from, n);
            len += n;
            pos_ += n + 1;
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
            if (out[len - 1] == '\r' && peek() == '\n') {
                --len;
                ++pos_;
            }
            break;
        }
    }
    out[len] = '\0';
    length_ = len;
    return out;
}

bool LineReader::is(const char* text) const {
    const std::size_t n = std::strlen(text);
    return n == length_ && std::memcmp(line_.data(), text, n) == 0;
}

bool LineReader::rewind() {
    pos_ = end_ = 0;
    number_ = 0;
    in_.clear();
    if (start_ >= 0)
        in_.seekg(start_);
    if (start_ < 0 || in_.fail()) {
        exhausted_ = true;
        return false;
    }
    exhausted_ = false;
    return true;
}
