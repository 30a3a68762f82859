#pragma once

// Small files of the program's own state, kept apart from its settings: in
// $XDG_STATE_HOME/kelvane/ (by default ~/.local/state/kelvane/). A name is a
// plain file name ("recent").

#include <string>

// The file's full path, as bytes.
std::string stateFilePath(const char* name);
// The file's contents; empty when it is missing or cannot be read. No more
// than kStateFileLimit bytes are read: a longer file reads as empty.
constexpr long long kStateFileLimit = 1 << 20;
std::string readStateFile(const char* name);
// Replaces the file whole (a temporary file, synced, then renamed over it),
// making its folder first; false when it cannot be written, the old file
// then left as it was.
bool writeStateFile(const char* name, const std::string& text);
