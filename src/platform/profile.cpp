/*
 * Reads and edits INI-style settings files without keeping anything between calls: each call loads
 * the file again. Reads go through lookup, which resolves the name, loads the lines and finds the
 * key. Writes check the names first, load the file, edit its list of lines and hand the joined
 * text to save, which replaces the file in one step. Each line keeps its text beside the parsed
 * parts, so comments and unknown lines survive an edit. The commit hook is the only state shared
 * between calls.
 */
#include "platform/profile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QString>

#include <climits>
#include <cstring>
#include <optional>

namespace {

ProfileCommitHook& commitHook() {
    static ProfileCommitHook hook;
    return hook;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips only spaces and tabs. On blank input the first loop runs up to end, and the result is
// empty.
QByteArray trimBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file, classified once when it is read.
struct Line {
    enum Kind { Other, Section, Key };
    Kind kind = Other;
    QByteArray text;  // the line as found, without its line break
    QByteArray name;  // section or key name, trimmed
    QByteArray value; // key value, trimmed
};

// Splits at the first '=', so " Key = a=b " gives the name "Key" and the value "a=b" while text
// keeps the line unchanged. A line starting with '[' is never a key: "[x=1" has no ']' and stays
// Other.
Line classify(const QByteArray& text) {
    Line line;
    line.text = text;
    const QByteArray trimmed = trimBlanks(text);
    if (trimmed.isEmpty() || trimmed.startsWith(';'))
        return line;
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            line.kind = Line::Section;
            // Anything after the first ']' is ignored for the name but stays in text.
            line.name = trimBlanks(trimmed.mid(1, close - 1));
        }
        return line;
    }
    const qsizetype eq = trimmed.indexOf('=');
    // An '=' in first place would leave an empty name, so "=5" stays Other.
    if (eq > 0) {
        QByteArray name = trimBlanks(trimmed.left(eq));
        if (!name.isEmpty()) {
            line.kind = Line::Key;
            line.name = name;
            line.value = trimBlanks(trimmed.mid(eq + 1));
        }
    }
    return line;
}

// The lines of the file with the section each belongs to (-1: before the first).
struct Profile {
    QList<Line> lines;
    bool existed = false;
    // False when the file is there but could not be read: rewriting it from
    // what was read would lose its contents.
    bool readable = true;

    // Index of the section header that owns line i, or -1.
    QList<qsizetype> owner;

    // Builds owner to run parallel to lines. It goes stale as soon as lines change, so edits must
    // finish using owner before they insert or remove.
    void index() {
        owner.clear();
        qsizetype current = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Section)
                current = i;
            // A header owns itself, which lets the removal of a section drop the header along with
            // its lines.
            owner.append(current);
        }
    }

    bool inSection(qsizetype i, const QByteArray& section) const {
        return owner[i] >= 0 && lines[i].kind != Line::Section &&
               sameName(lines[owner[i]].name, section);
    }

    // Scans the whole file, so sections that repeat a name act as one for reading, and the first
    // matching key in file order wins.
    std::optional<qsizetype> findKey(const QByteArray& section, const QByteArray& key) const {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::Key && inSection(i, section) && sameName(lines[i].name, key))
                return i;
        return std::nullopt;
    }

    // Ends each line with a line feed. A rewrite therefore turns CRLF endings into LF and
    // completes a last line that had no line break.
    QByteArray text() const {
        QByteArray out;
        for (const Line& line : lines) {
            out += line.text;
            out += '\n';
        }
        return out;
    }
};

// A missing file gives an empty, readable profile, which writers may fill. A file that cannot be
// opened or read gives an empty, unreadable one: lookups find nothing in it and writers must stop.
Profile load(const QString& path) {
    Profile profile;
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        // nothing to read
    } else if (!file.open(QIODevice::ReadOnly)) {
        profile.readable = false;
    } else {
        profile.existed = true;
        const QByteArray data = file.readAll();
        // A read error may leave only part of the data, so nothing of it is used.
        if (file.error() != QFileDevice::NoError) {
            profile.readable = false;
            profile.lines.clear();
            profile.index();
            return profile;
        }
        qsizetype start = 0;
        // A final line break adds no empty line, because start then equals the size. Without one,
        // end is set to the size and the last line is still taken.
        while (start < data.size()) {
            qsizetype end = data.indexOf('\n', start);
            if (end < 0)
                end = data.size();
            QByteArray text = data.mid(start, end - start);
            if (text.endsWith('\r'))
                text.chop(1);
            profile.lines.append(classify(text));
            start = end + 1;
        }
    }
    profile.index();
    return profile;
}

bool save(const QString& path, const QByteArray& contents) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Flushing here brings out write errors before the hook runs. Until commit the data sits in a
    // temporary file, so every early return leaves the old file in place.
    if (file.write(contents) != contents.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    const ProfileCommitHook& hook = commitHook();
    if (hook && !hook(path.toStdString())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// An empty result means the name is refused, and callers must test for it. The test for ".." looks
// anywhere in the name, so "a..b" is refused as well.
QString resolve(const char* file) {
    if (file == nullptr)
        return QString();
    const std::string name(file);
    if (name.empty() || name == "." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return QString();
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, since the path would otherwise depend on the current
    // directory.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kelvane/") + QString::fromLocal8Bit(file);
}

// The value of the key, or nothing when the file, section or key is missing.
std::optional<QByteArray> lookup(const char* section, const char* key, const char* file) {
    if (section == nullptr || key == nullptr)
        return std::nullopt;
    const QString path = resolve(file);
    if (path.isEmpty())
        return std::nullopt;
    // An unreadable file ends up like a missing key here, because its list of lines is empty.
    const Profile profile = load(path);
    const auto found = profile.findKey(trimBlanks(section), trimBlanks(key));
    if (!found)
        return std::nullopt;
    return profile.lines[*found].value;
}

bool hasLineBreak(const QByteArray& text) {
    return text.contains('\n') || text.contains('\r');
}

} // namespace

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
    const auto value = lookup(section, key, file);
    if (!value)
        return static_cast<UINT>(def);
    const QByteArray& text = *value;
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        // Clamping at every digit keeps the sum far from overflow, however long the number is. The
        // limit is one above INT_MAX so that "-2147483648" is still reached exactly; the positive
        // case is brought down below.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        number = INT_MAX;
    // Negative values pass through int, so "-1" comes back as 0xFFFFFFFF and turns into -1 again
    // when the caller converts it to int.
    return static_cast<UINT>(static_cast<int>(number));
}

int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                            int size, const char* file) {
    if (buf == nullptr || size < 1)
        return 0;
    const auto value = lookup(section, key, file);
    const QByteArray text = value ? *value : QByteArray(def ? def : "");
    // Stop at a NUL inside the value so that the count matches the C string.
    const qsizetype nul = text.indexOf('\0');
    const qsizetype length = nul >= 0 ? nul : text.size();
    // One byte is kept for the terminator: "hello" with size 4 copies "hel" and returns 3. With
    // size 1 the buffer becomes "" and the result is 0.
    const int count = static_cast<int>(std::min<qsizetype>(length, size - 1));
    std::memcpy(buf, text.constData(), static_cast<size_t>(count));
    buf[count] = '\0';
    return count;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    const QString path = resolve(file);
    if (path.isEmpty() || section == nullptr)
        return FALSE;
    const QByteArray sectionName = trimBlanks(section);
    // A ']' would end the name early when the file is read back, and a line break would split the
    // header in two.
    if (sectionName.isEmpty() || sectionName.contains(']') || hasLineBreak(sectionName))
        return FALSE;
    const QByteArray keyName = key ? trimBlanks(key) : QByteArray();
    // These keys would be read back as something else: '=' cuts the name short, '[' starts a
    // header and ';' a comment.
    if (key != nullptr && (keyName.isEmpty() || keyName.contains('=') || hasLineBreak(keyName) ||
                           keyName.startsWith('[') || keyName.startsWith(';')))
        return FALSE;
    const QByteArray valueText = value ? QByteArray(value) : QByteArray();
    if (hasLineBreak(valueText))
        return FALSE;

    Profile profile = load(path);
    // Stops before any edit, because saving would replace contents that could not be read.
    if (!profile.readable)
        return FALSE;
    const QByteArray before = profile.text();
    QList<Line>& lines = profile.lines;

    if (key == nullptr) {
        // Remove every section of this name with all of its lines.
        QList<Line> kept;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const qsizetype header = profile.owner[i];
            // Comments and blank lines of the section go too. Lines before the first header have
            // owner -1 and are kept.
            if (header >= 0 && sameName(lines[header].name, sectionName))
                continue;
            kept.append(lines[i]);
        }
        lines = kept;
    } else if (value == nullptr) {
        // Remove the key, and any later copies of it that would then show.
        QList<Line> kept;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Only key lines go; the header stays even when its section ends up empty.
            if (lines[i].kind == Line::Key && profile.inSection(i, sectionName) &&
                sameName(lines[i].name, keyName))
                continue;
            kept.append(lines[i]);
        }
        lines = kept;
    } else if (const auto found = profile.findKey(sectionName, keyName)) {
        Line& line = lines[*found];
        // Keeps the key's spelling from the file but drops blanks around the name. Blanks around
        // the value are written as given and ignored on reading.
        line.text = line.name + '=' + valueText;
        line.value = trimBlanks(valueText);
    } else {
        Line line;
        line.kind = Line::Key;
        line.name = keyName;
        line.value = trimBlanks(valueText);
        line.text = keyName + '=' + valueText;
        // After the last key or comment of the first section of this name.
        qsizetype insertAt = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Section && sameName(lines[i].name, sectionName)) {
                insertAt = i + 1;
                // Blank lines at the end of the section are skipped, so the new key lands before
                // them. With the header at 2, a key at 3, a blank at 4 and the next header at 5,
                // insertAt becomes 4.
                for (qsizetype j = i + 1; j < lines.size() && profile.owner[j] == i; ++j)
                    if (!trimBlanks(lines[j].text).isEmpty())
                        insertAt = j + 1;
                break;
            }
        }
        // No section of this name exists, so both header and key go at the end of the file.
        if (insertAt < 0) {
            Line header;
            header.kind = Line::Section;
            header.name = sectionName;
            header.text = '[' + sectionName + ']';
            lines.append(header);
            lines.append(line);
        } else {
            lines.insert(insertAt, line);
        }
    }

    const QByteArray after = profile.text();
    // Nothing changed, so the file is not touched and the commit hook is not called. Removing a
    // key from a missing file also ends here and creates nothing.
    if (after == before && (profile.existed || lines.isEmpty()))
        return TRUE;
    return save(path, after) ? TRUE : FALSE;
}

std::string ProfileFilePath(const char* file) {
    return resolve(file).toStdString();
}

void SetProfileCommitHook(ProfileCommitHook hook) {
    commitHook() = std::move(hook);
}
