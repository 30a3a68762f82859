#pragma once

// Files the user names, written whole or not at all.

#include <string>

// Replaces the regular file at path, or creates it in an existing folder,
// with contents: a temporary file beside it is written, synced and renamed
// over it, so that path holds the old file or the new one, never part of
// either. False with the reason ("there is no space left on the disk", "it
// is not a regular file", ...) when that fails; nothing is then left behind.
bool writeWholeFile(const std::string& path, const std::string& contents, std::string& reason);
