/*
 * Turns mmCIF text into a molecule's atoms, names and title. The text runs through a stream buffer
 * that stops at a size limit into gemmi, which builds the whole document before any atom is taken.
 * The first block with atom sites is then looked up as a table, its rows are filtered to one model
 * and one alternate location, and the rows left are copied into the molecule. Failures come back
 * as codes with a reason in the report, and the public entry point then releases the molecule;
 * std::bad_alloc from gemmi passes through as an exception.
 */
#include "readers/mmcif.h"

#include <gemmi/cif.hpp>
#include <gemmi/numb.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/molecule.h"
#include "readers/formats.h"
#include "readers/lines.h"

namespace cif = gemmi::cif;

namespace {

// Bytes the parser holds of the input at a time; a text field or line longer than it cannot be
// read.
constexpr std::size_t kParseBuffer = 4 * 1024 * 1024;
// The name the parser gives the input in its messages.
constexpr const char* kSourceName = "file";

// The columns of "_atom_site" that are read, in this order; "?" marks the ones a file may
// leave out.
enum Column : std::size_t {
    kX,
    kY,
    kZ,
    kTypeSymbol,
    kAltId,
    kModel,
    kAuthAtom,
    kLabelAtom,
    kAuthResidue,
    kLabelResidue,
    kAuthNumber,
    kLabelNumber,
    kInsertion,
    kAuthChain,
    kLabelChain,
};
// Cells of a row are indexed with the Column values, so both lists must keep the same order. The
// coordinates carry no "?", which makes the look-up fail without them and lets readSites index
// them unchecked.
const std::vector<std::string> kColumns = {
    "Cartn_x",
    "Cartn_y",
    "Cartn_z",
    "?type_symbol",
    "?label_alt_id",
    "?pdbx_PDB_model_num",
    "?auth_atom_id",
    "?label_atom_id",
    "?auth_comp_id",
    "?label_comp_id",
    "?auth_seq_id",
    "?label_seq_id",
    "?pdbx_PDB_ins_code",
    "?auth_asym_id",
    "?label_asym_id",
};

std::uint64_t& cifTextLimit() {
    static std::uint64_t bytes = kMaxCifText;
    return bytes;
}

// The text of the input up to the bound, and whether the input went on past it.
class BoundedText : public std::streambuf {
public:
    BoundedText(std::streambuf* source, std::uint64_t limit)
        : source_(source), left_(limit), block_(64 * 1024) {}
    bool exceeded() const { return exceeded_; }

protected:
    // Hands out the source in blocks of at most 64 KB. With a limit of 100000 bytes and a long
    // source, the first call takes 65536, the second 34464, and the third has nothing left to take
    // and decides whether the input went on.
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (left_ == 0) {
            // sgetc looks at the next byte without taking it, so a text of exactly the limit does
            // not count as exceeding it.
            exceeded_ = !traits_type::eq_int_type(source_->sgetc(), traits_type::eof());
            return traits_type::eof();
        }
        const std::streamsize want =
            static_cast<std::streamsize>(std::min<std::uint64_t>(block_.size(), left_));
        const std::streamsize got = source_->sgetn(block_.data(), want);
        if (got <= 0)
            return traits_type::eof();
        left_ -= static_cast<std::uint64_t>(got);
        setg(block_.data(), block_.data(), block_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::streambuf* source_;
    std::uint64_t left_;
    std::vector<char> block_;
    bool exceeded_ = false;
};

// A value, or empty for a column the file lacks and for "?" and "."; quotes taken off.
std::string value(const cif::Table::Row& row, std::size_t column) {
    return row.has(column) ? cif::as_string(row[column]) : std::string();
}

// The author's value, else the label one.
std::string either(const cif::Table::Row& row, std::size_t author, std::size_t label) {
    // The choice is made row by row, not once for the file. SiteChoice passes the two columns the
    // other way round to prefer the label values.
    std::string text = value(row, author);
    return text.empty() ? value(row, label) : text;
}

// Cuts a longer text to fit: "ABCDEF" into 5 bytes leaves "ABCD" and the NUL. size must be at
// least 1, or size - 1 wraps round.
void copyName(const std::string& text, char* out, std::size_t size) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The element of type_symbol ("C", "FE", "Fe"); D and T are hydrogen. Without a type symbol the
// first letter of the atom's name stands for it.
int16_t siteElement(const cif::Table::Row& row) {
    std::string symbol = value(row, kTypeSymbol);
    if (symbol.empty())
        symbol = either(row, kAuthAtom, kLabelAtom).substr(0, 1);
    if (symbol == "D" || symbol == "T" || symbol == "d" || symbol == "t")
        return 1;
    return elementFromWord(symbol);
}

// Which sites are read: those of the first model, each atom at its first alternate location.
class SiteChoice {
public:
    bool take(const cif::Table::Row& row) {
        const std::string model = value(row, kModel);
        // The flag is separate because an empty model is a valid first value: without the model
        // column every row has it, and all of them match.
        if (!modelSeen_) {
            modelSeen_ = true;
            model_ = model;
        }
        if (model != model_)
            return false;
        const std::string alt = value(row, kAltId);
        if (alt.empty())
            return true;
        // The residue's name is not in the key, so two residues that share a place as alternates
        // are compared atom by atom. With CA under A and then B, A is kept; an atom met only under
        // B is kept as B.
        const std::string atom = value(row, kLabelChain) + ' ' + value(row, kAuthChain) + ' ' +
                                 either(row, kLabelNumber, kAuthNumber) + ' ' +
                                 value(row, kInsertion) + ' ' + either(row, kLabelAtom, kAuthAtom);
        const auto first = firstAlt_.emplace(atom, alt).first;
        return first->second == alt;
    }

private:
    bool modelSeen_ = false;
    std::string model_;
    std::unordered_map<std::string, std::string> firstAlt_;
};

cif::Block* blockWithSites(cif::Document& document) {
    for (cif::Block& block : document.blocks)
        if (block.find_mmcif_category("_atom_site.").ok())
            return &block;
    return nullptr;
}

// Works in two passes: the first picks the rows, so that the atoms can be allocated once, and the
// second fills atom n from row kept[n]. A failure half way leaves the atoms partly filled for
// ReadMmCIF to release.
int readSites(TMolecule& molecule, cif::Table& sites, ReadReport& report) {
    std::vector<std::size_t> kept;
    SiteChoice choice;
    for (std::size_t i = 0; i < sites.length(); ++i)
        if (choice.take(sites[i]))
            kept.push_back(i);
    if (const int code = allocateAtoms(molecule, static_cast<long long>(kept.size()), report))
        return code;
    try {
        molecule.Names.assign(molecule.Atoms.size(), TAtomName());
    } catch (const std::bad_alloc&) {
        // Names are optional: without memory for them the list is left empty, the size test in the
        // loop skips them, and the atoms are still read.
        std::vector<TAtomName>().swap(molecule.Names);
    }
    for (std::size_t n = 0; n < kept.size(); ++n) {
        const cif::Table::Row row = sites[kept[n]];
        TAtom& atom = molecule.Atoms[n];
        const double x = cif::as_number(row[kX]);
        const double y = cif::as_number(row[kY]);
        const double z = cif::as_number(row[kZ]);
        // as_number gives NaN for "?", "." and text that is no number. The site reported is the
        // row's place in the whole table, skipped rows included: a kept[n] of 11 gives site 12.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return report.fail(ReadBadFormat,
                               "Atom site " + std::to_string(kept[n] + 1) + " has no coordinates");
        atom.x = static_cast<float>(x);
        atom.y = static_cast<float>(y);
        atom.z = static_cast<float>(z);
        atom.Element = siteElement(row);
        std::memset(atom.Label, 0, sizeof atom.Label);
        if (n < molecule.Names.size()) {
            TAtomName& name = molecule.Names[n];
            copyName(either(row, kAuthAtom, kLabelAtom), name.Atom, sizeof name.Atom);
            copyName(either(row, kAuthResidue, kLabelResidue), name.Residue, sizeof name.Residue);
            copyName(either(row, kAuthNumber, kLabelNumber), name.Number, sizeof name.Number);
            copyName(either(row, kAuthChain, kLabelChain), name.Chain, sizeof name.Chain);
        }
    }
    return ReadSuccess;
}

// gemmi's messages start with the source and its place, "file:12:3: ..." or
// "file:12:3(40): ...": the line goes to the report, the rest is the reason.
int parseFailure(const std::string& what, ReadReport& report) {
    std::string reason = what;
    long line = 0;
    if (what.rfind(kSourceName, 0) == 0) {
        const std::size_t at = std::strlen(kSourceName) + 1;
        line = std::strtol(what.c_str() + at, nullptr, 10);
        const std::size_t colon = what.find(": ", at);
        if (colon != std::string::npos)
            reason = what.substr(colon + 2);
    }
    return report.fail(ReadBadFormat, "The CIF file cannot be read: " + reason, line);
}

int tooLarge(ReadReport& report) {
    return report.fail(ReadNoMemory, "The CIF file is larger than the " +
                                         std::to_string(cifTextLimit() >> 20) +
                                         " MB the mmCIF reader takes");
}

int readDocument(cif::Document& document, TMolecule& molecule, ReadReport& report);

int readMmCif(TMolecule& molecule, std::istream& in, ReadReport& report) {
    cif::Document document;
    BoundedText bounded(in.rdbuf(), cifTextLimit());
    std::istream text(&bounded);
    try {
        document = cif::read_istream(text, kParseBuffer, kSourceName);
        // A text cut at the limit may still parse, when the cut falls between two values, or fail
        // with a syntax error. The size is the real reason either way, so it is tested here and
        // again in the handler.
        if (bounded.exceeded())
            return tooLarge(report);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, so that lack of memory is not reported as a
        // bad format.
        throw;
    } catch (const std::exception& e) {
        if (bounded.exceeded())
            return tooLarge(report);
        return parseFailure(e.what(), report);
    }
    // gemmi's look-ups fail on layouts it does not take (a loop that mixes categories).
    try {
        return readDocument(document, molecule, report);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return report.fail(ReadBadFormat,
                           std::string("The CIF file's atom sites cannot be read: ") + e.what());
    }
}

int readDocument(cif::Document& document, TMolecule& molecule, ReadReport& report) {
    cif::Block* block = blockWithSites(document);
    if (!block)
        return report.fail(ReadBadFormat, kNoAtomSites);
    cif::Table sites = block->find("_atom_site.", kColumns);
    if (!sites.ok())
        return report.fail(ReadBadFormat,
                           "The CIF file's atom sites have no coordinates (_atom_site.Cartn_x, "
                           "Cartn_y, Cartn_z)");
    std::memset(molecule.Title, 0, sizeof molecule.Title);
    std::memcpy(molecule.Title, block->name.data(),
                std::min(block->name.size(), sizeof molecule.Title - 1));
    return readSites(molecule, sites, report);
}

} // namespace

void setCifTextLimit(std::uint64_t bytes) {
    cifTextLimit() = bytes == 0 ? kMaxCifText : bytes;
}

int ReadMmCIF(TMolecule& molecule, std::istream& in, ReadReport& report) {
    const int code = readMmCif(molecule, in, report);
    if (code != ReadSuccess)
        molecule.release();
    return code;
}
