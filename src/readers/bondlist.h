#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/molecule.h"
#include "readers/results.h"

// What the readers of formats that list their bonds share: the numbers a file gives its atoms,
// the bonds it lists, words and symbols.

// The numbers a file gives its atoms, in the order the atoms are read. Files number them 1, 2,
// 3, ... almost always; other numbers are looked up in a table.
class AtomNumbers {
public:
    // The atom read as index (0, 1, 2, ... in turn) carries number. A number given twice keeps
    // its first atom.
    void add(long long number, int index);
    // The index of the atom that carries number; -1 when none does.
    int find(long long number) const;
    void clear();

private:
    int count_ = 0;
    bool sequential_ = true; // every atom so far carries its index + 1
    std::unordered_map<long long, int> table_;
};

// The bonds a file lists, between atom indices (0-based), each pair kept once whatever its
// order or repetition.
class listedBonds {
public:
    explicit listedBonds(int atoms) : atoms_(atoms) {}
    // Adds the bond of atoms a and b, both 0-based; -1 or a number outside the atoms is a
    // bond to a missing atom. written1 and written2 are the numbers the file gives, for the
    // reason. Returns ReadSuccess, or ReadBadFormat with the reason and line.
    int add(int a, int b, long long written1, long long written2, long line, ReadReport& report);
    // Puts the bonds into the molecule, in order and each pair once, and sets its FileBonds to
    // kind; to None when there are none, so that the radii give them.
    void finish(TMolecule& molecule, TFileBonds kind);

private:
    int atoms_;
    std::vector<TBond> bonds_;
};

// Up to N white-space separated words of a line; returns how many were found (at most N; the
// rest of a longer line is not looked at).
template <std::size_t N>
std::size_t splitWords(std::string_view line, std::array<std::string_view, N>& words) {
    std::size_t n = 0;
    std::size_t i = 0;
    const std::size_t size = line.size();
    while (n < N) {
        while (i < size && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i == size)
            break;
        const std::size_t start = i;
        while (i < size && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        words[n++] = line.substr(start, i - start);
    }
    return n;
}

// The element of a symbol of one or two letters, in either case (D and T are hydrogen);
// ChemistryInfo::kTableSize (no element of the table) for any other text.
int16_t elementOfSymbol(std::string_view symbol);
// Copies up to six characters of text into an atom's label.
void setLabel(TAtom& atom, std::string_view text);
// Copies up to 255 characters of text into the molecule's title.
void setTitle(TMolecule& molecule, std::string_view text);
// The reason of a record asked for past the last one: "The file holds no record 3" for
// record 2 (0-based).
std::string noRecordReason(long record);
