#pragma once

#include <string>

#include "platform/types.h"

// Private settings files of sections and keys:
//
//   [Section]
//   Key=value
//
// The file is named without a directory ("kelvane.ini") and lives in the user's
// configuration folder, $XDG_CONFIG_HOME/kelvane/ (by default ~/.config/kelvane/).
// A name holding a path separator or "..", or an empty name, is refused: reads
// give the default and writes fail.
//
// Section and key names compare without regard to ASCII case; blanks around
// names and values are ignored. Lines starting with ';', lines that are neither
// a section nor a key, and keys before the first section are never read but are
// kept when the file is rewritten. When a key appears twice in a section, the
// first one counts. A missing file, section or key gives the default.
//
// Reading never waits: a pipe or device in the file's place gives what it has
// at once, and no more than 16 MB of any file is read (a longer one reads as
// unreadable). Only a regular file, or one not yet there, is ever written: a
// link (even to a regular file), folder, pipe or device in its place is read
// but never replaced, and what a link points to is never written.

// The key's value read as a decimal integer: leading blanks, an optional sign
// and the digits that follow; anything after the digits is ignored. def is
// returned when the file, section or key is missing, and for a value that
// holds no such number ("", "abc", "nan", "=3") or one beyond the range of int:
// a value that cannot be read as an int counts as no value.
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);

// Copies the key's value (or def, nullptr meaning "", when the file, section or
// key is missing) into buf, at most size - 1 characters, and terminates it.
// Returns the number of characters copied; 0 when buf is null or size < 1.
int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                            int size, const char* file);

// Sets the key to value, creating the file, its folder, the section and the key
// as needed. value nullptr removes the key; key nullptr removes the whole
// section. The file is replaced atomically, so a failed write leaves the old
// file whole. Returns FALSE when the write fails or when a name or value cannot
// be stored faithfully (an empty name, a line break anywhere, '=' in a key, ']'
// in a section, a key starting with '[' or ';'). Within a ProfileSession of
// the file the change goes to its pending copy instead, and TRUE means the
// copy took it.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// One copy of a settings file, read and parsed once when the session starts,
// that the three functions above use for that file while the session lives:
// reads see the copy, writes change it, and nothing reaches the disk until
// commitChanges. A session on a file that already has one joins it: only the
// outermost session's commitChanges writes. Changes not committed when the
// outermost session ends are dropped. One thread only.
class ProfileSession {
public:
    explicit ProfileSession(const char* file);
    ~ProfileSession();
    ProfileSession(const ProfileSession&) = delete;
    ProfileSession& operator=(const ProfileSession&) = delete;

    // Writes the pending copy, when it changed, in one atomic replacement of
    // the file. TRUE when the file holds the copy (an inner session, or an
    // unchanged copy of a regular file, has nothing to write). FALSE when the
    // file is not a regular file, changed or not, or when the write failed and
    // the file is as it was before; reason, when given, then receives why,
    // in words that finish "could not be saved because ..." ("there is no
    // space left on the disk", "permission was denied", "it is not a regular
    // file", ...).
    BOOL commitChanges(std::string* reason = nullptr);

    // The full path of the session's file (empty for a refused name).
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The full path that a settings file name resolves to; empty when the name is
// refused.
std::string profileFilePath(const char* file);
