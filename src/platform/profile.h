#pragma once

#include <functional>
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

// The key's value read as a decimal integer: leading blanks, an optional sign
// and the digits that follow; anything after the digits is ignored. A value
// without digits ("", "abc") gives 0; a value beyond the range of int is
// clamped. def is returned only when the file, section or key is missing.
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
// in a section, a key starting with '[' or ';').
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// The full path that a settings file name resolves to; empty when the name is
// refused.
std::string ProfileFilePath(const char* file);

// Test seam: called with the path after the new contents have been written to
// the temporary file and before it replaces the settings file. Returning false
// abandons the write, as a failure at that point would. An empty hook (the
// default) lets every write go through.
using ProfileCommitHook = std::function<bool(const std::string& path)>;
void SetProfileCommitHook(ProfileCommitHook hook);
