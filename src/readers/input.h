#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "readers/results.h"

// The one way the readers open a file: a regular file, read as it is or, when it starts with the
// gzip magic bytes (1f 8b) whatever its name, decompressed as it is read. The stream seeks as a
// file does (a compressed one by decompressing again from its start), so every reader reads a
// compressed file as it reads the plain one, with the same memory.

// What a read on another thread shares with the thread that waits for it: how much of the file
// has been read and whether to stop. A reader on a thread that holds a ReadControlScope finds
// its input ending at the next block once Cancel is set; ReadMolecule then gives ReadCancelled.
struct ReadControl {
    std::atomic<std::uint64_t> Done{0}; // bytes of the file on disk read so far
    std::atomic<bool> Cancel{false};
};

// The control of the files opened on this thread while the scope lives.
class ReadControlScope {
public:
    explicit ReadControlScope(ReadControl& control);
    ~ReadControlScope();
    ReadControlScope(const ReadControlScope&) = delete;
    ReadControlScope& operator=(const ReadControlScope&) = delete;

private:
    ReadControl* kept_;
};

// The most a compressed file may give when decompressed, in bytes: a file that gives more (a
// gzip bomb) ends the read with a reason, as a corrupt one does.
constexpr std::uint64_t kMaxInflatedSize = std::uint64_t{16} << 30;

class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file for reading (openRegularFile of readers/lines.h says which files
    // open); reason, where given, receives why it cannot.
    bool open(const char* fileName, std::string* reason = nullptr);
    std::istream& stream() { return stream_; }
    bool compressed() const;
    // Why the input ended before its end, once it has: the compressed data is corrupt, cut
    // short or too large; empty while it reads well. cancelled() is set apart.
    const std::string& failure() const;
    bool cancelled() const;

    // Test seam: the bound on the decompressed size, kMaxInflatedSize again with 0.
    static void setInflateLimit(std::uint64_t bytes);

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::istream stream_;
};

// The code of a read from in, given the reader's code: ReadCancelled when the read was
// cancelled, ReadBadFormat with the input's reason when the compressed data failed (whatever
// the reader made of the text it had), code otherwise.
int inputEnding(const InputFile& in, int code, ReadReport& report);
