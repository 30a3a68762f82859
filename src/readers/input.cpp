/*
 * Feeds the readers a file's text through a stream buffer, either the file's own bytes or what its
 * gzip members inflate to. InputFile picks up the thread's current ReadControl when constructed,
 * and open then settles plain or gzip from the first two bytes. From there the stream pulls one
 * block at a time through underflow, which counts positions in text bytes while progress is
 * counted in bytes of the file on disk. Cancellation, corrupt data and the size limit all appear
 * to a reader as end of input, so inputEnding has to be asked afterwards which it was.
 */
#include "readers/input.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <streambuf>
#include <vector>

#include "readers/lines.h"

namespace {

// Bytes taken from the file at a time, and the decompressed bytes held at a time.
constexpr std::size_t kRawBlock = 64 * 1024;
constexpr std::size_t kTextBlock = 256 * 1024;

constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};
// zlib's window bits for a gzip stream only (15, plus 16 for the gzip wrapper).
constexpr int kGzipWindowBits = 15 + 16;

// Read once, when an InputFile is constructed: a scope opened later on the thread does not reach a
// file that already exists.
thread_local ReadControl* currentControl = nullptr;

// inflateBlock asks for the bound at every block, so a new limit also applies to files already
// open.
std::uint64_t& inflateLimit() {
    static std::uint64_t bytes = kMaxInflatedSize;
    return bytes;
}

} // namespace

// Scopes nest: each keeps the control it replaced and its destructor puts that one back, so they
// must end in reverse order on the thread that made them.
ReadControlScope::ReadControlScope(ReadControl& control) : kept_(currentControl) {
    currentControl = &control;
}

ReadControlScope::~ReadControlScope() {
    currentControl = kept_;
}

void InputFile::setInflateLimit(std::uint64_t bytes) {
    inflateLimit() = bytes == 0 ? kMaxInflatedSize : bytes;
}

// The text of the file in blocks: the file's own bytes, or those its gzip members decompress
// to. start_ is the text position of the block held.
class InputFile::Buffer : public std::streambuf {
public:
    explicit Buffer(ReadControl* control) : control_(control), text_(kTextBlock) {}
    ~Buffer() override {
        if (zlibReady_)
            inflateEnd(&z_);
    }

    bool open(const char* fileName, std::string* reason) {
        if (!openRegularFile(fileName, file_, reason))
            return false;
        // A file shorter than two bytes, even an empty one, leaves gcount below 2 and is read as
        // plain text.
        unsigned char magic[2] = {0, 0};
        file_.read(reinterpret_cast<char*>(magic), 2);
        gzip_ = file_.gcount() == 2 && std::memcmp(magic, kGzipMagic, 2) == 0;
        if (gzip_) {
            raw_.resize(kRawBlock);
            // Zeroed allocator fields make zlib use its own default allocator; they must be set
            // before inflateInit2 reads them.
            std::memset(&z_, 0, sizeof z_);
            if (inflateInit2(&z_, kGzipWindowBits) != Z_OK) {
                if (reason)
                    *reason = "Not enough memory to decompress the file";
                return false;
            }
            zlibReady_ = true;
        }
        // The test for the magic bytes has consumed the start of the file, so reading begins again
        // from byte 0.
        return restart();
    }

    bool gzip() const { return gzip_; }
    const std::string& failure() const { return failure_; }
    bool cancelled() const { return cancelled_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // The block just used up is added to start_ before the get area is emptied, so position()
        // stays right even when no further block comes. With a full first block, start_ goes from
        // 0 to 262144.
        start_ += static_cast<std::uint64_t>(egptr() - eback());
        setg(text_.data(), text_.data(), text_.data());
        if (stopped())
            return traits_type::eof();
        const std::size_t got = gzip_ ? inflateBlock() : readBlock();
        if (got == 0)
            return traits_type::eof();
        setg(text_.data(), text_.data(), text_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (dir == std::ios_base::cur)
            return seekpos(pos_type(static_cast<off_type>(position()) + off), which);
        if (dir == std::ios_base::beg)
            return seekpos(pos_type(off), which);
        return pos_type(off_type(-1)); // the end of a compressed file is not known beforehand
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        const off_type to = static_cast<off_type>(pos);
        if (!(which & std::ios_base::in) || to < 0)
            return pos_type(off_type(-1));
        const std::uint64_t target = static_cast<std::uint64_t>(to);
        const std::uint64_t held = static_cast<std::uint64_t>(egptr() - eback());
        // A target inside the held block only moves the read pointer. The block's end counts as
        // inside: with start_ 262144 and 262144 bytes held, targets 262144 to 524288 need no
        // reading, and at the last one the next read calls underflow.
        if (target >= start_ && target <= start_ + held) {
            setg(eback(), eback() + (target - start_), egptr());
            return pos;
        }
        if (!gzip_) {
            // A short last block leaves the file stream in a failed state, in which seekg would do
            // nothing.
            file_.clear();
            file_.seekg(static_cast<std::streamoff>(target));
            if (!file_)
                return pos_type(off_type(-1));
            start_ = target;
            // In a plain file text and disk positions are the same, so progress follows the seek,
            // backwards too.
            rawUsed_ = target;
            ended_ = false;
            setg(text_.data(), text_.data(), text_.data());
            note(target);
            return pos;
        }
        // A compressed file is decompressed again from its start up to the position.
        if (target < start_ && !restart())
            return pos_type(off_type(-1));
        while (start_ + static_cast<std::uint64_t>(egptr() - eback()) < target) {
            // Marks the held text as consumed; otherwise underflow would return its current
            // character again and the loop would not advance.
            setg(eback(), egptr(), egptr());
            if (traits_type::eq_int_type(underflow(), traits_type::eof()))
                return pos_type(off_type(-1));
        }
        setg(eback(), eback() + (target - start_), egptr());
        return pos;
    }

private:
    std::uint64_t position() const { return start_ + static_cast<std::uint64_t>(gptr() - eback()); }

    void note(std::uint64_t bytes) {
        // Relaxed order is enough, as the count is only a progress figure and no other data is
        // published through it.
        if (control_)
            control_->Done.store(bytes, std::memory_order_relaxed);
    }

    bool stopped() {
        // Once seen, a cancellation stays set in cancelled_, even if the control's flag is cleared
        // later.
        if (control_ && control_->Cancel.load(std::memory_order_relaxed))
            cancelled_ = true;
        return cancelled_ || !failure_.empty() || ended_;
    }

    // Back to the first byte of the text.
    bool restart() {
        file_.clear();
        file_.seekg(0);
        if (!file_)
            return false;
        // failure_ and cancelled_ are left as they are, so after a failure or a cancellation a
        // rewind succeeds but reading still gives end of input.
        start_ = 0;
        setg(text_.data(), text_.data(), text_.data());
        rawUsed_ = 0;
        ended_ = false;
        if (gzip_) {
            // Resets the decoder without allocating again. The leftover input must go as well,
            // since it belongs to the old file position; with avail_in at 0 the next inflateBlock
            // refills from the start.
            inflateReset(&z_);
            z_.next_in = nullptr;
            z_.avail_in = 0;
            memberEnded_ = false;
        }
        note(0);
        return true;
    }

    std::size_t readBlock() {
        file_.read(text_.data(), static_cast<std::streamsize>(text_.size()));
        const std::streamsize got = file_.gcount();
        if (got <= 0) {
            ended_ = true;
            return 0;
        }
        rawUsed_ += static_cast<std::uint64_t>(got);
        note(rawUsed_);
        return static_cast<std::size_t>(got);
    }

    // More compressed input for zlib; false at the end of the file.
    bool refill() {
        // Overwrites raw_, so it may be called only when zlib has used up all its input.
        file_.read(raw_.data(), static_cast<std::streamsize>(raw_.size()));
        const std::streamsize got = file_.gcount();
        if (got <= 0)
            return false;
        rawUsed_ += static_cast<std::uint64_t>(got);
        note(rawUsed_);
        z_.next_in = reinterpret_cast<Bytef*>(raw_.data());
        z_.avail_in = static_cast<uInt>(got);
        return true;
    }

    // After one gzip member, another may follow (as `cat a.gz b.gz` writes); anything else
    // after the last member is not read.
    bool nextMember() {
        if (z_.avail_in == 0 && !refill())
            return false;
        // Only the first byte is compared, since the second may lie in the next raw block; inflate
        // checks the rest of the header itself.
        if (z_.next_in[0] != kGzipMagic[0])
            return false;
        inflateReset(&z_);
        memberEnded_ = false;
        return true;
    }

    std::size_t inflateBlock() {
        z_.next_out = reinterpret_cast<Bytef*>(text_.data());
        z_.avail_out = static_cast<uInt>(text_.size());
        // Runs until the text block is full, across as many raw blocks and gzip members as that
        // takes. A member that holds no text just leads on to the next one.
        while (z_.avail_out > 0) {
            if (memberEnded_ && !nextMember()) {
                ended_ = true;
                break;
            }
            // The member is unfinished here, so running out of input means a truncated file and
            // not a normal end.
            if (z_.avail_in == 0 && !refill()) {
                failure_ = "The compressed file is cut short: its gzip data ends early";
                break;
            }
            const int code = inflate(&z_, Z_NO_FLUSH);
            if (code == Z_STREAM_END) {
                memberEnded_ = true;
            } else if (code == Z_MEM_ERROR) {
                failure_ = "Not enough memory to decompress the file";
                break;
            } else if (code != Z_OK && code != Z_BUF_ERROR) {
                failure_ = std::string("The compressed file is corrupt: ") +
                           (z_.msg ? z_.msg : "its gzip data cannot be read");
                break;
            }
        }
        // Text decoded before a failure is still handed out; the failure ends the input at the
        // next call.
        const std::size_t got = text_.size() - z_.avail_out;
        // start_ already stands at this block's beginning. With a limit of 300000, a full first
        // block (262144) passes, while a full second one makes 524288 and is withheld whole.
        if (start_ + got > inflateLimit()) {
            failure_ = "The compressed file decompresses to more than " +
                       std::to_string(inflateLimit() >> 20) + " MB";
            return 0;
        }
        return got;
    }

    ReadControl* control_;
    std::ifstream file_;
    bool gzip_ = false;
    bool zlibReady_ = false;
    bool memberEnded_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
    std::string failure_;
    z_stream z_{};
    std::vector<char> raw_;
    std::vector<char> text_;
    std::uint64_t start_ = 0;
    std::uint64_t rawUsed_ = 0;
};

InputFile::InputFile() : buffer_(std::make_unique<Buffer>(currentControl)), stream_(nullptr) {}

// Defined here because unique_ptr needs the complete Buffer type to delete it.
InputFile::~InputFile() = default;

bool InputFile::open(const char* fileName, std::string* reason) {
    if (!buffer_->open(fileName, reason))
        return false;
    // Built on a null buffer, the stream is in a bad state until this point, so it stays
    // unreadable if open fails.
    stream_.rdbuf(buffer_.get());
    stream_.clear();
    return true;
}

bool InputFile::compressed() const {
    return buffer_->gzip();
}

const std::string& InputFile::failure() const {
    return buffer_->failure();
}

bool InputFile::cancelled() const {
    return buffer_->cancelled();
}

int inputEnding(const InputFile& in, int code, ReadReport& report) {
    // Cancellation goes first, so it wins over a data failure. It counts only if the buffer saw it
    // when asked for a block; a Cancel set after that leaves the reader's code standing.
    if (in.cancelled())
        return report.fail(ReadCancelled, "The read was cancelled");
    if (!in.failure().empty())
        return report.fail(ReadBadFormat, in.failure());
    return code;
}
