/*
 * Resolves the atom numbers written in a file to 0-based indices and gathers the listed bonds into
 * a molecule, with helpers for element symbols, labels and titles. Atoms go through
 * AtomNumbers::add in reading order; find then turns a bond's written numbers into indices, and
 * its -1 for an unknown number can go straight to listedBonds::add, which reports it. Bonds pile
 * up unsorted until finish orders them, drops repeats and moves them into the molecule.
 */
#include "readers/bondlist.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "model/chemistr.h"
#include "readers/readxyz.h"

// Numbers 1, 2, 3 need only count_. With 1, 2, 5 the third atom ends the run: the table receives
// 1→0 and 2→1, then 5→2.
void AtomNumbers::add(long long number, int index) {
    if (sequential_ && number == static_cast<long long>(index) + 1) {
        count_ = index + 1;
        return;
    }
    if (sequential_) {
        // The first atom out of order: the atoms before it go into the table.
        sequential_ = false;
        for (int i = 0; i < count_; ++i)
            table_.emplace(i + 1, i);
    }
    // emplace leaves an existing entry alone, which is what keeps the first atom of a repeated
    // number.
    table_.emplace(number, index);
}

int AtomNumbers::find(long long number) const {
    if (sequential_)
        return number >= 1 && number <= count_ ? static_cast<int>(number - 1) : -1;
    const auto it = table_.find(number);
    return it == table_.end() ? -1 : it->second;
}

void AtomNumbers::clear() {
    count_ = 0;
    sequential_ = true;
    table_.clear();
}

int listedBonds::add(int a, int b, long long written1, long long written2, long line,
                     ReadReport& report) {
    // When both atoms are missing, the reason names the first.
    const bool aMissing = a < 0 || a >= atoms_;
    if (aMissing || b < 0 || b >= atoms_)
        return report.fail(ReadBadFormat,
                           "A bond to atom " + std::to_string(aMissing ? written1 : written2) +
                               ", which the file does not hold",
                           line);
    if (a == b)
        return report.fail(ReadBadFormat,
                           "A bond of atom " + std::to_string(written1) + " to itself", line);
    // Smaller index first, so that 5-2 and 2-5 compare equal in finish.
    bonds_.emplace_back(std::min(a, b), std::max(a, b));
    return ReadSuccess;
}

void listedBonds::finish(TMolecule& molecule, TFileBonds kind) {
    auto before = [](const TBond& x, const TBond& y) {
        return x.Atom1 != y.Atom1 ? x.Atom1 < y.Atom1 : x.Atom2 < y.Atom2;
    };
    auto same = [](const TBond& x, const TBond& y) {
        return x.Atom1 == y.Atom1 && x.Atom2 == y.Atom2;
    };
    std::sort(bonds_.begin(), bonds_.end(), before);
    // unique drops only neighbouring repeats, so it relies on the sort above.
    bonds_.erase(std::unique(bonds_.begin(), bonds_.end(), same), bonds_.end());
    molecule.Bonds = std::move(bonds_);
    molecule.nBonds = static_cast<int32_t>(molecule.Bonds.size());
    // A file that lists no bond at all (atoms only) leaves the bonds to the radii.
    molecule.FileBonds = molecule.Bonds.empty() ? TFileBonds::None : kind;
    // A moved-from vector has no guaranteed content; clearing makes it surely empty.
    bonds_.clear();
}

int16_t elementOfSymbol(std::string_view symbol) {
    constexpr int16_t kNone = ChemistryInfo::kTableSize;
    if (symbol.empty() || symbol.size() > 2 || !text::isLetter(symbol[0]) ||
        (symbol.size() == 2 && !text::isLetter(symbol[1])))
        return kNone;
    const char first = text::toUpper(symbol[0]);
    // Settled before the table lookup, so D and T count as hydrogen whatever the table holds.
    if (symbol.size() == 1 && (first == 'D' || first == 'T'))
        return 1;
    // Case is normalised for the lookup: "CL" and "cl" both become "Cl".
    const char s[3] = {first, symbol.size() == 2 ? text::toLower(symbol[1]) : '\0', '\0'};
    const int16_t element = ElementFromSymbol(s);
    return ChemistryInfo::hasEntry(element) && element > 0 ? element : kNone;
}

void setLabel(TAtom& atom, std::string_view text) {
    // Zeroing first leaves nothing of a longer earlier label behind a shorter one.
    std::memset(atom.Label, 0, sizeof atom.Label);
    std::memcpy(atom.Label, text.data(), std::min<std::size_t>(text.size(), 6));
}

void setTitle(TMolecule& molecule, std::string_view text) {
    std::memset(molecule.Title, 0, sizeof molecule.Title);
    // The last byte stays zero, so a title cut to fit is still terminated.
    std::memcpy(molecule.Title, text.data(), std::min(text.size(), sizeof molecule.Title - 1));
}

std::string noRecordReason(long record) {
    return "The file holds no record " + std::to_string(record + 1);
}
