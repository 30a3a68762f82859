#include "model/chemistr.h"

// ChemistryInfo's loads and saves of [CHEMISTRY]. The element table is
// declared in model, which uses the standard library only; these two read and
// write kelvane.ini through the platform's profile functions, so they are
// defined here, one layer up, beside the records' own loads and saves. Only a
// program that links the settings layer can call them.

#include <limits>
#include <string>

#include "base/text.h"
#include "platform/profile.h"
#include "settings/style.h"
#include "settings/style_p.h"
#include "settings/util.h"

namespace {

using settingsfile::fromHundredths;
using settingsfile::kSettingsFile;
using settingsfile::storedForm;

const int kElements = ChemistryInfo::kTableSize;

// What the last load read of BondFudge and of the radii in "AtomRadii"
// (covalent, van der Waals), kept beside the element table's class-wide data.
StoredHundredths storedFudge;
StoredHundredths storedRadii[ChemistryInfo::kTableSize][2];

// A decimal integer with optional blanks around it and an optional sign;
// false for anything else, or a number beyond int.
bool parseInt(const std::string& text, int& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && text::isBlank(*p))
        ++p;
    long long number = 0;
    p = text::scanInteger(p, end, number);
    if (!p)
        return false;
    while (p < end && text::isBlank(*p))
        ++p;
    if (p != end || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(number);
    return true;
}

// One "AtomRadii" entry, the text before its semicolon: element,covalent,vdW.
bool parseRadiusEntry(const std::string& entry, int& element, int& covalent, int& vdw) {
    const std::size_t first = entry.find(',');
    if (first == std::string::npos)
        return false;
    const std::size_t second = entry.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    if (!parseInt(entry.substr(0, first), element) ||
        !parseInt(entry.substr(first + 1, second - first - 1), covalent) ||
        !parseInt(entry.substr(second + 1), vdw))
        return false;
    return element >= 0 && element < kElements;
}

} // namespace

void ChemistryInfo::getFile() {
    const ProfileSession file(kSettingsFile);
    for (int n = 0; n < kElements; ++n) {
        RadiusChanged[n] = 0;
        storedRadii[n][0] = storedRadii[n][1] = StoredHundredths{};
    }
    BondFudge = settingsfile::readScaled("CHEMISTRY", "BondFudge", 112, &storedFudge);
    // Any number but 0 is on.
    BondsFromFile = GetInt("CHEMISTRY", "BondsFromFile", 1) != 0 ? 1 : 0;

    // Entries end with a semicolon; one that is not three integers with an
    // element number of the table is skipped, and text after the last
    // semicolon is no entry.
    const std::string list = settingsfile::readText("CHEMISTRY", "AtomRadii", "");
    std::size_t start = 0;
    for (std::size_t end = list.find(';'); end != std::string::npos;
         start = end + 1, end = list.find(';', start)) {
        int element = 0;
        int covalent = 0;
        int vdw = 0;
        if (!parseRadiusEntry(list.substr(start, end - start), element, covalent, vdw))
            continue;
        CovalentRadius[element] = fromHundredths(covalent);
        VanDerWaalsRadius[element] = fromHundredths(vdw);
        storedRadii[element][0] = StoredHundredths{CovalentRadius[element], covalent, true};
        storedRadii[element][1] = StoredHundredths{VanDerWaalsRadius[element], vdw, true};
        RadiusChanged[element] = 1;
    }
}

void ChemistryInfo::putFile() {
    ProfileSession file(kSettingsFile);
    SaveInt("CHEMISTRY", "BondFudge", storedForm(BondFudge, storedFudge));
    std::string list;
    for (int n = 0; n < kElements; ++n) {
        if (RadiusChanged[n] == 0)
            continue;
        list += std::to_string(n) + ',' +
                std::to_string(storedForm(CovalentRadius[n], storedRadii[n][0])) + ',' +
                std::to_string(storedForm(VanDerWaalsRadius[n], storedRadii[n][1])) + ';';
    }
    SaveStr("CHEMISTRY", "AtomRadii", list.c_str());
    SaveInt("CHEMISTRY", "BondsFromFile", BondsFromFile != 0 ? 1 : 0);
    file.commitChanges();
}
