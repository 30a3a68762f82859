#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "platform/filewrite.h"
#include "platform/profile_seams.h"

namespace {

using std::string_view;

// Far more than any settings file the program writes (about 2 KB and the
// user's own lines), and little enough that its parsed lines stay small.
constexpr std::size_t kMaxBytes = 16u << 20;

// Reasons of a failed read or write besides the system's error numbers.
constexpr int kNotRegular = -1; // a link, folder, pipe or device is there
constexpr int kTooLarge = -2;   // more than kMaxBytes
constexpr int kNotWritten = -3; // the write was abandoned without an error number

ProfileCommitHook& commitHook() {
    static ProfileCommitHook hook;
    return hook;
}

string_view trimBlanks(string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text::isBlank(text[begin]))
        ++begin;
    while (end > begin && text::isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool hasLineBreak(string_view text) {
    return text.find_first_of("\r\n") != string_view::npos;
}

enum class Kind : std::uint8_t { Other, Section, Key };

// What one line of the file is.
struct Parts {
    Kind kind = Kind::Other;
    string_view name;  // section or key name, trimmed
    string_view value; // key value, trimmed
};

Parts classify(string_view text) {
    Parts parts;
    const string_view trimmed = trimBlanks(text);
    if (trimmed.empty() || trimmed.front() == ';')
        return parts;
    if (trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        if (close != string_view::npos) {
            parts.kind = Kind::Section;
            parts.name = trimBlanks(trimmed.substr(1, close - 1));
        }
        return parts;
    }
    const std::size_t eq = trimmed.find('=');
    if (eq != string_view::npos && eq > 0) {
        const string_view name = trimBlanks(trimmed.substr(0, eq));
        if (!name.empty()) {
            parts.kind = Kind::Key;
            parts.name = name;
            parts.value = trimBlanks(trimmed.substr(eq + 1));
        }
    }
    return parts;
}

// A section header, a key, or a run of other lines (blank lines, comments,
// lines that are neither), kept as one record with its inner line breaks.
// Texts and names lie in the profile's buffer, without the line break (and
// the carriage return before it) that ends them.
struct Line {
    std::uint32_t begin = 0;
    std::uint32_t length = 0;
    std::uint32_t nameBegin = 0;
    std::uint32_t nameLength = 0;
    Kind kind = Kind::Other;
    std::uint16_t nameHash = 0; // nameHashOf(name): most lines are passed over on it alone
};

std::uint16_t nameHashOf(string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(text::toLower(c))) * 16777619u;
    return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

// The lines of one settings file. The buffer holds the file as read; the
// text of every line written since is added at its end, so a record stays
// valid however the buffer grows.
class Profile {
public:
    // Reads and parses the file at path.
    void load(const std::string& path);

    std::optional<string_view> value(string_view section, string_view key) const;
    // Each returns false when the line cannot be held (the buffer is full).
    bool setValue(string_view section, string_view key, string_view value);
    void removeKey(string_view section, string_view key);
    void removeSection(string_view section);

    // The file's text: every line with a line feed after it.
    std::string text() const;

    // Nonzero when something is there that was not read whole (why, as an
    // error number or a reason above): rewriting it from what was read
    // would lose what was not.
    int readError = 0;
    bool changed = false; // a write asked for is not yet in the file

private:
    string_view textOf(const Line& line) const {
        return string_view(data_).substr(line.begin, line.length);
    }
    string_view nameOf(const Line& line) const {
        return string_view(data_).substr(line.nameBegin, line.nameLength);
    }
    // The index past the last line of the section whose header is
    // sections_[s].
    std::size_t sectionEnd(std::size_t s) const {
        return s + 1 < sections_.size() ? sections_[s + 1] : lines_.size();
    }
    bool named(const Line& line, string_view name, std::uint16_t hash) const {
        return line.nameHash == hash && text::equalNoCase(nameOf(line), name);
    }
    std::optional<std::size_t> findKey(string_view section, string_view key) const;
    void parse();
    void addParsed(std::size_t begin, std::size_t end);
    bool makeLine(string_view text, Line& line);
    std::size_t insertionPoint(std::size_t s);
    void reindex();

    std::string data_;
    std::vector<Line> lines_;
    std::vector<std::size_t> sections_; // indices of the section headers in lines_
};

int readWhole(int fd, std::string& data) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return errno;
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uintmax_t>(info.st_size) > kMaxBytes)
            return kTooLarge;
        data.reserve(static_cast<std::size_t>(info.st_size) + 1);
    }
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count == 0)
            return 0;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // A pipe or device with nothing to give now: what came is all.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            return errno;
        }
        if (data.size() + static_cast<std::size_t>(count) > kMaxBytes)
            return kTooLarge;
        data.append(chunk, static_cast<std::size_t>(count));
    }
}

void Profile::load(const std::string& path) {
    // Non-blocking, so that a pipe without a writer or a terminal cannot
    // hold up the start.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            readError = errno;
        return;
    }
    readError = readWhole(fd, data_);
    close(fd);
    if (readError != 0) {
        data_.clear();
        data_.shrink_to_fit();
        return;
    }
    parse();
}

void Profile::parse() {
    lines_.reserve(static_cast<std::size_t>(std::count(data_.begin(), data_.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < data_.size()) {
        const void* feed = std::memchr(data_.data() + start, '\n', data_.size() - start);
        const std::size_t end =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - data_.data())
                 : data_.size();
        std::size_t stop = end;
        if (stop > start && data_[stop - 1] == '\r')
            --stop;
        addParsed(start, stop);
        start = end + 1;
    }
}

void Profile::addParsed(std::size_t begin, std::size_t end) {
    const string_view text = string_view(data_).substr(begin, end - begin);
    const Parts parts = classify(text);
    if (parts.kind == Kind::Other && !lines_.empty() && lines_.back().kind == Kind::Other) {
        lines_.back().length = static_cast<std::uint32_t>(end - lines_.back().begin);
        return;
    }
    Line line;
    line.begin = static_cast<std::uint32_t>(begin);
    line.length = static_cast<std::uint32_t>(end - begin);
    line.nameBegin = static_cast<std::uint32_t>(parts.name.data() - data_.data());
    line.nameLength = static_cast<std::uint32_t>(parts.name.size());
    line.kind = parts.kind;
    line.nameHash = nameHashOf(parts.name);
    if (line.kind == Kind::Section)
        sections_.push_back(lines_.size());
    lines_.push_back(line);
}

bool Profile::makeLine(string_view text, Line& line) {
    if (data_.size() + text.size() > UINT32_MAX)
        return false;
    const std::size_t begin = data_.size();
    data_.append(text.data(), text.size());
    const Parts parts = classify(string_view(data_).substr(begin, text.size()));
    line.begin = static_cast<std::uint32_t>(begin);
    line.length = static_cast<std::uint32_t>(text.size());
    line.nameBegin = static_cast<std::uint32_t>(parts.name.data() - data_.data());
    line.nameLength = static_cast<std::uint32_t>(parts.name.size());
    line.kind = parts.kind;
    line.nameHash = nameHashOf(parts.name);
    return true;
}

void Profile::reindex() {
    sections_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section)
            sections_.push_back(i);
}

std::optional<std::size_t> Profile::findKey(string_view section, string_view key) const {
    const std::uint16_t sectionHash = nameHashOf(section);
    const std::uint16_t keyHash = nameHashOf(key);
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (!named(lines_[sections_[s]], section, sectionHash))
            continue;
        for (std::size_t i = sections_[s] + 1, end = sectionEnd(s); i < end; ++i)
            if (lines_[i].kind == Kind::Key && named(lines_[i], key, keyHash))
                return i;
    }
    return std::nullopt;
}

std::optional<string_view> Profile::value(string_view section, string_view key) const {
    const auto found = findKey(section, key);
    if (!found)
        return std::nullopt;
    return classify(textOf(lines_[*found])).value;
}

// Where a new key of section sections_[s] goes: after its last line that is
// not blank. A run of other lines that ends in blank lines is split there.
std::size_t Profile::insertionPoint(std::size_t s) {
    std::size_t after = sections_[s];
    std::size_t runEnd = 0; // within lines_[after], when it is a run: the end of its last text
    for (std::size_t i = sections_[s] + 1; i < sectionEnd(s); ++i) {
        if (lines_[i].kind != Kind::Other) {
            after = i;
            continue;
        }
        const string_view run = textOf(lines_[i]);
        for (std::size_t start = 0; start <= run.size();) {
            std::size_t end = run.find('\n', start);
            if (end == string_view::npos)
                end = run.size();
            string_view text = run.substr(start, end - start);
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            if (!trimBlanks(text).empty()) {
                after = i;
                runEnd = start + text.size();
            }
            start = end + 1;
        }
    }
    if (lines_[after].kind == Kind::Other && runEnd < lines_[after].length) {
        // The run's blank tail becomes a run of its own, after the new key.
        const string_view run = textOf(lines_[after]);
        const std::size_t feed = run.find('\n', runEnd);
        Line tail;
        tail.begin = static_cast<std::uint32_t>(lines_[after].begin + feed + 1);
        tail.length = static_cast<std::uint32_t>(run.size() - feed - 1);
        lines_[after].length = static_cast<std::uint32_t>(runEnd);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, tail);
        for (std::size_t& header : sections_)
            if (header > after)
                ++header;
    }
    return after + 1;
}

bool Profile::setValue(string_view section, string_view key, string_view value) {
    if (const auto found = findKey(section, key)) {
        std::string text(nameOf(lines_[*found]));
        text += '=';
        text += value;
        if (text == textOf(lines_[*found]))
            return true;
        Line line;
        if (!makeLine(text, line))
            return false;
        lines_[*found] = line;
        changed = true;
        return true;
    }
    std::string text(key);
    text += '=';
    text += value;
    Line line;
    if (!makeLine(text, line))
        return false;
    const std::uint16_t sectionHash = nameHashOf(section);
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (!named(lines_[sections_[s]], section, sectionHash))
            continue;
        // After the last key or comment of the first section of this name.
        const std::size_t at = insertionPoint(s);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
        for (std::size_t& header : sections_)
            if (header >= at)
                ++header;
        changed = true;
        return true;
    }
    Line header;
    if (!makeLine("[" + std::string(section) + "]", header))
        return false;
    sections_.push_back(lines_.size());
    lines_.push_back(header);
    lines_.push_back(line);
    changed = true;
    return true;
}

void Profile::removeKey(string_view section, string_view key) {
    // Every copy of the key in every section of this name goes, so that no
    // shadowed copy shows afterwards.
    const std::uint16_t sectionHash = nameHashOf(section);
    const std::uint16_t keyHash = nameHashOf(key);
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    bool inSection = false;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section) {
            inSection = named(line, section, sectionHash);
        } else if (inSection && line.kind == Kind::Key && named(line, key, keyHash)) {
            changed = true;
            continue;
        }
        kept.push_back(line);
    }
    lines_ = std::move(kept);
    reindex();
}

void Profile::removeSection(string_view section) {
    // Every section of this name, with all of its lines.
    const std::uint16_t sectionHash = nameHashOf(section);
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    bool inSection = false;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section)
            inSection = named(line, section, sectionHash);
        if (inSection) {
            changed = true;
            continue;
        }
        kept.push_back(line);
    }
    lines_ = std::move(kept);
    reindex();
}

std::string Profile::text() const {
    std::string out;
    out.reserve(data_.size() + lines_.size());
    for (const Line& line : lines_) {
        const string_view text = textOf(line);
        if (line.kind == Kind::Other) {
            // A run's inner lines lose the carriage returns before their breaks.
            for (std::size_t i = 0; i < text.size(); ++i)
                if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                    out += text[i];
        } else {
            out.append(text.data(), text.size());
        }
        out += '\n';
    }
    return out;
}

// ------------------------------------------------------------ writing

// Writes all of contents to fd; 0 or the error number.
int writeAll(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t count = write(fd, contents.data() + done, contents.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

// What follows a file's name in the name of its temporary: "NAME.new-PID-N".
constexpr string_view kTemporaryMark = ".new-";

// The process id in name when it is a temporary of the file called base
// ("base.new-PID-N", PID and N decimal), else 0.
pid_t temporaryOwner(string_view name, string_view base) {
    if (name.size() <= base.size() + kTemporaryMark.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), kTemporaryMark.size()) != kTemporaryMark)
        return 0;
    const string_view rest = name.substr(base.size() + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == string_view::npos || dash + 1 == rest.size() || dash > 9)
        return 0;
    auto digits = [](string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
        return 0;
    long pid = 0;
    for (char c : rest.substr(0, dash))
        pid = pid * 10 + (c - '0');
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporaries beside path that a write killed before its rename
// left behind: those whose process no longer runs. A live process's, which
// may be writing it now, are kept, and so is anything not a regular file.
void removeStaleTemporaries(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string base = file.filename().string();
    DIR* folder = opendir(file.parent_path().c_str());
    if (folder == nullptr)
        return;
    const int folderFd = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        const pid_t owner = temporaryOwner(entry->d_name, base);
        if (owner == 0 || kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(folder);
}

// The next name "NAME.new-PID-N" for a temporary of path.
std::string temporaryName(const std::string& path) {
    static unsigned serial = 0;
    return path + std::string(kTemporaryMark) + std::to_string(getpid()) + "-" +
           std::to_string(++serial);
}

// A new file beside path that nothing else uses; -1 with errno set when
// none can be made.
int createTemporary(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(path);
        const int fd =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the unnamed file fd, written whole, the name of a new temporary
// beside path; false when it cannot (no /proc, or no room for a name).
bool nameUnnamed(int fd, const std::string& path, std::string& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(path);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Writes contents to a file that has no name until it is whole, and then
// names it as a temporary beside path: a write killed on the way leaves
// nothing behind. False where the file system or kernel cannot do this.
bool writeUnnamed(const std::string& path, const std::string& contents, const mode_t* mode,
                  std::string& temporary) {
#ifdef O_TMPFILE
    const int fd = open(std::filesystem::path(path).parent_path().c_str(),
                        O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool named = (mode == nullptr || fchmod(fd, *mode) == 0) && writeAll(fd, contents) == 0 &&
                       fsync(fd) == 0 && nameUnnamed(fd, path, temporary);
    if (close(fd) != 0 && named) {
        unlink(temporary.c_str());
        return false;
    }
    return named;
#else
    (void)path;
    (void)contents;
    (void)mode;
    (void)temporary;
    return false;
#endif
}

// Writes contents to a new temporary beside path, flushed to the disk; 0 or
// the error number.
int writeTemporary(const std::string& path, const std::string& contents, const mode_t* mode,
                   std::string& temporary) {
    if (writeUnnamed(path, contents, mode, temporary))
        return 0;
    const int fd = createTemporary(path, temporary);
    if (fd < 0)
        return errno;
    int error = 0;
    if (mode != nullptr && fchmod(fd, *mode) != 0)
        error = errno;
    if (error == 0)
        error = writeAll(fd, contents);
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        unlink(temporary.c_str());
    return error;
}

// Replaces the regular file at path (or creates it) with contents in one
// rename: a temporary file beside it is written, flushed to the disk and
// renamed over it, so that path holds either the old file or the new one,
// whole. 0, or why not.
int replaceFile(const std::string& path, const std::string& contents) {
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
    if (folderError)
        return folderError.value();

    struct stat old {};
    const bool exists = lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    // A rename would put a regular file in the place of a link, folder,
    // pipe or device: those are left alone.
    if (exists && !S_ISREG(old.st_mode))
        return kNotRegular;
    // The rename needs only the folder's permission; a file the user made
    // read-only is kept as a write in place would be.
    if (exists && access(path.c_str(), W_OK) != 0)
        return errno;

    removeStaleTemporaries(path);
    std::string temporary;
    const mode_t mode = old.st_mode & 07777;
    int error = writeTemporary(path, contents, exists ? &mode : nullptr, temporary);
    if (error != 0)
        return error;
    // The test seam stands for a failure of the final step; an error number
    // it sets is the reason.
    const ProfileCommitHook& hook = commitHook();
    errno = 0;
    if (hook && !hook(path))
        error = errno != 0 ? errno : kNotWritten;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself reaches the disk with the folder's entries.
    const int folder =
        open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}

std::string describe(int error, bool reading) {
    switch (error) {
    case kNotRegular:
    case EISDIR:
        return "it is not a regular file";
    case kTooLarge:
        return "it is larger than 16 MB and was not read";
    case kNotWritten:
        return "the new file could not take the place of the old one";
    case ENOSPC:
    case EDQUOT:
        return "there is no space left on the disk";
    case EACCES:
    case EPERM:
        return "permission was denied";
    case EROFS:
        return "the disk is read-only";
    default:
        return std::string(reading ? "it could not be read (" : "the system reported (") +
               std::strerror(error) + ")";
    }
}

// Writes profile to path unless nothing changed; false with the reason when
// that fails. What is not a regular file is refused even when nothing
// changed, so that every Save says the same of it.
bool commit(const std::string& path, Profile& profile, std::string* reason) {
    int error = 0;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        error = kNotRegular;
    else if (!profile.changed)
        return true;
    else if (profile.readError != 0)
        error = profile.readError;
    if (error != 0) {
        if (reason)
            *reason = describe(error, true);
        return false;
    }
    error = replaceFile(path, profile.text());
    if (error != 0) {
        if (reason)
            *reason = describe(error, false);
        return false;
    }
    profile.changed = false;
    return true;
}

// ------------------------------------------------------------ sessions

// The copy of a file that its sessions share.
struct OpenCopy {
    std::string path;
    Profile profile;
    int sessions = 0;
};

std::vector<std::unique_ptr<OpenCopy>>& openCopies() {
    static std::vector<std::unique_ptr<OpenCopy>> copies;
    return copies;
}

OpenCopy* openCopy(const std::string& path) {
    for (const auto& copy : openCopies())
        if (copy->path == path)
            return copy.get();
    return nullptr;
}

std::string resolve(const char* file) {
    if (file == nullptr)
        return std::string();
    const std::string name(file);
    if (name.empty() || name == "." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return std::string();
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QFile::encodeName(base + QStringLiteral("/kelvane/")).toStdString() + name;
}

// The value of the key, or nothing when the file, section or key is missing.
std::optional<std::string> lookup(const char* section, const char* key, const char* file) {
    if (section == nullptr || key == nullptr)
        return std::nullopt;
    const std::string path = resolve(file);
    if (path.empty())
        return std::nullopt;
    std::optional<string_view> found;
    if (const OpenCopy* copy = openCopy(path)) {
        found = copy->profile.value(trimBlanks(section), trimBlanks(key));
        if (found)
            return std::string(*found);
        return std::nullopt;
    }
    Profile profile;
    profile.load(path);
    found = profile.value(trimBlanks(section), trimBlanks(key));
    if (found)
        return std::string(*found);
    return std::nullopt;
}

} // namespace

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
    const auto value = lookup(section, key, file);
    if (!value)
        return static_cast<UINT>(def);
    const std::string& text = *value;
    std::size_t i = 0;
    while (i < text.size() && text::isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > static_cast<long long>(INT_MAX) + 1)
            return static_cast<UINT>(def);
    }
    if (i == digits)
        return static_cast<UINT>(def);
    if (negative)
        number = -number;
    if (number > INT_MAX || number < INT_MIN)
        return static_cast<UINT>(def);
    return static_cast<UINT>(static_cast<int>(number));
}

int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                            int size, const char* file) {
    if (buf == nullptr || size < 1)
        return 0;
    const auto value = lookup(section, key, file);
    const string_view text = value ? string_view(*value) : string_view(def ? def : "");
    // Stop at a NUL inside the value so that the count matches the C string.
    const std::size_t length = std::min(text.find('\0'), text.size());
    const int count = static_cast<int>(std::min<std::size_t>(length, size - 1));
    std::memcpy(buf, text.data(), static_cast<size_t>(count));
    buf[count] = '\0';
    return count;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    const std::string path = resolve(file);
    if (path.empty() || section == nullptr)
        return FALSE;
    const string_view sectionName = trimBlanks(section);
    if (sectionName.empty() || sectionName.find(']') != string_view::npos ||
        hasLineBreak(sectionName))
        return FALSE;
    const string_view keyName = key ? trimBlanks(key) : string_view();
    if (key != nullptr &&
        (keyName.empty() || keyName.find('=') != string_view::npos || hasLineBreak(keyName) ||
         keyName.front() == '[' || keyName.front() == ';'))
        return FALSE;
    const string_view valueText = value ? string_view(value) : string_view();
    if (hasLineBreak(valueText))
        return FALSE;

    OpenCopy* copy = openCopy(path);
    Profile single;
    if (copy == nullptr)
        single.load(path);
    Profile& profile = copy ? copy->profile : single;
    if (profile.readError != 0) {
        // Nothing can be added to what was not read; the session's commitChanges
        // then says why.
        profile.changed = true;
        return FALSE;
    }
    if (key == nullptr)
        profile.removeSection(sectionName);
    else if (value == nullptr)
        profile.removeKey(sectionName, keyName);
    else if (!profile.setValue(sectionName, keyName, valueText))
        return FALSE;
    if (copy != nullptr)
        return TRUE;
    return commit(path, profile, nullptr) ? TRUE : FALSE;
}

ProfileSession::ProfileSession(const char* file) : path_(resolve(file)) {
    if (path_.empty())
        return;
    OpenCopy* copy = openCopy(path_);
    if (copy == nullptr) {
        openCopies().push_back(std::make_unique<OpenCopy>());
        copy = openCopies().back().get();
        copy->path = path_;
        copy->profile.load(path_);
    }
    ++copy->sessions;
}

ProfileSession::~ProfileSession() {
    if (path_.empty())
        return;
    auto& copies = openCopies();
    const auto found = std::find_if(copies.begin(), copies.end(),
                                    [&](const auto& copy) { return copy->path == path_; });
    if (found != copies.end() && --(*found)->sessions == 0)
        copies.erase(found);
}

BOOL ProfileSession::commitChanges(std::string* reason) {
    OpenCopy* copy = path_.empty() ? nullptr : openCopy(path_);
    if (copy == nullptr) {
        if (reason)
            *reason = "its name is not a plain file name";
        return FALSE;
    }
    if (copy->sessions > 1)
        return TRUE;
    return commit(path_, copy->profile, reason) ? TRUE : FALSE;
}

std::string profileFilePath(const char* file) {
    return resolve(file);
}

void SetProfileCommitHook(ProfileCommitHook hook) {
    commitHook() = std::move(hook);
}

bool writeWholeFile(const std::string& path, const std::string& contents, std::string& reason) {
    // A picture goes into a folder that is there: none is made for it.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || !std::filesystem::is_directory(absolute.parent_path(), error)) {
        reason = "its folder does not exist";
        return false;
    }
    const int result = replaceFile(absolute.string(), contents);
    if (result != 0)
        reason = describe(result, false);
    return result == 0;
}
