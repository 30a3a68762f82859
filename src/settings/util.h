#pragma once

#include "platform/profile.h"
#include "platform/window.h"

class TEdit;

// kelvane.ini read once for everything done while this lives: the records'
// loads all read this one copy, and their saves all go into it, to reach the
// disk together by Save (see ProfileSession).
class SettingsFile {
public:
    SettingsFile() = default;

    // Writes the saves made so far in one replacement of the file. When that
    // fails the file on disk is left as it was, and one message box (caption
    // "Kelvane", modal to owner) names the file and says why the settings
    // could not be saved. 0 saved (or nothing to save), 1 not.
    int Save(HWND owner);

private:
    ProfileSession file_{"kelvane.ini"};
};

// Integer and text keys of kelvane.ini.

// The key's value read as a decimal integer, or def when the file, the section
// or the key is missing or the value holds no number that an int can hold.
int GetInt(const char* section, const char* key, int def);

// Writes value as decimal text.
void SaveInt(const char* section, const char* key, int value);

// Writes value as it stands; nullptr removes the key.
void SaveStr(const char* section, const char* key, const char* value);

// Readers of option dialog fields. Each takes the text of the field's one
// line (at most 9 characters), converts it and tests it; a refused text
// shows message in a box captioned "Kelvane::Options", modal to owner, and
// the result is 1 once the box is closed. An accepted text gives 0 and shows
// nothing. The field's text is never changed.

// A decimal integer: leading white space, an optional sign and digits, with
// nothing after them, from min to max (inclusive, compared before any
// narrowing). value receives the number read even when it is refused for
// its range or for what follows it.
int GetEditInt(TEdit* edit, int& value, HWND owner, const char* message, int min, int max);

// A decimal real: leading white space, an optional sign, digits with an
// optional decimal point (a '.', whatever the locale), an optional exponent,
// nothing after it, from min to max. value receives the number read, as a
// float, even when it is refused for its range or for what follows it.
int GetEditFloat(TEdit* edit, float& value, HWND owner, const char* message, float min, float max);

// An element: its number from 1 to 103 (as GetEditInt reads one) or its
// symbol, compared without case over elements 1 to 103. When the text is
// neither, element is 0; an empty or too long text leaves element alone.
int GetEditSymbol(TEdit* edit, int& element, HWND owner, const char* message);
