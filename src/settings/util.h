#pragma once

// Integer and text keys of kelvane.ini.

// The key's value read as a decimal integer, or def when the file, the section
// or the key is missing.
int GetInt(const char* section, const char* key, int def);

// Writes value as decimal text.
void SaveInt(const char* section, const char* key, int value);

// Writes value as it stands; nullptr removes the key.
void SaveStr(const char* section, const char* key, const char* value);
