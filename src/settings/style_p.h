#pragma once

// The stored forms that the records' loads and saves (settings/style.cpp)
// share with ChemistryInfo's (settings/chemistr_file.cpp).

#include <string>

#include "settings/style.h"

namespace settingsfile {

inline constexpr char kSettingsFile[] = "kelvane.ini";

// A stored whole number of hundredths as the float it stands for.
float fromHundredths(int hundredths);

// A scaled key: the whole number of hundredths stored, or the default when
// the key is missing or holds no number. stored, when given, keeps what was
// read for the next save.
float readScaled(const char* section, const char* key, int defHundredths,
                 StoredHundredths* stored = nullptr);

// The number of hundredths to save for value: the one read while value is
// still what it gave, else the nearest whole number of hundredths.
int storedForm(float value, const StoredHundredths& stored);

// The whole value of a text key, however long.
std::string readText(const char* section, const char* key, const char* def);

} // namespace settingsfile
