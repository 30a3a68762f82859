#include "settings/util.h"

#include <string>

#include "platform/profile.h"

namespace {

const char* const kSettingsFile = "kelvane.ini";

} // namespace

int GetInt(const char* section, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, kSettingsFile));
}

void SaveInt(const char* section, const char* key, int value) {
    WritePrivateProfileString(section, key, std::to_string(value).c_str(), kSettingsFile);
}

void SaveStr(const char* section, const char* key, const char* value) {
    WritePrivateProfileString(section, key, value, kSettingsFile);
}
