#pragma once

// Every structure a file holds, as frames (model/frames.h): the frames of a trajectory, the
// models of a PDB file, the geometries of a quantum-chemistry output, the records of an SD or
// MOL2 file. Each reader fills frames from the stream's start and leaves Opening 0; a failure
// gives the reason and its line as the structure readers do (readers/readxyz.h). A last frame
// the file ends inside is left out, with a note in frames.Note, when a whole frame comes before
// it.

#include <iosfwd>

#include "readers/results.h"

class TFrames;
class TMolecule;

// The note for a last frame cut short.
constexpr const char* kLastFrameCut = "The last frame is cut short and left out";

// XYZ: one count, comment and atom block after another, each with its own count; the energy
// from the comment line where it gives one (xyzCommentEnergy). Blank lines between blocks are
// passed over; text that starts with no count ends the frames, with a note.
int ReadXYZFrames(TFrames& frames, std::istream& in, ReadReport& report);
// The energy of an XYZ comment line, in hartree as written: "E=-76.4", "energy: -76.4",
// "Energy -76.4" (the key in any case, a word of its own), or a number alone.
bool xyzCommentEnergy(const char* comment, double& hartree);

// PDB: the coordinate records of each model, a model ended by "ENDMDL" or "END" (several
// END-separated structures are models too). first is the structure ReadPDB read: it is frame 0
// as it is (its names and its "CONECT" bonds), and later models of its atoms share its bonds.
// Returns ReadBadFormat when the models are not what first was read from (a "MASTER" count
// spanning them all): the file is then one frame.
int ReadPDBFrames(TFrames& frames, const TMolecule& first, std::istream& in, ReadReport& report);

// Quantum-chemistry outputs: every geometry table, each with the energy printed after it;
// ModesFrame the geometry of the frequency section when the output has one.
int ReadGaussianOutputFrames(TFrames& frames, std::istream& in, ReadReport& report);
int ReadOrcaOutputFrames(TFrames& frames, std::istream& in, ReadReport& report);
int ReadQChemOutputFrames(TFrames& frames, std::istream& in, ReadReport& report);
int ReadPsi4OutputFrames(TFrames& frames, std::istream& in, ReadReport& report);
int ReadGamessOutputFrames(TFrames& frames, std::istream& in, ReadReport& report);
int ReadNWChemOutputFrames(TFrames& frames, std::istream& in, ReadReport& report);

// SD and MOL2 files: each record a frame, with its bonds, in one pass.
int ReadMolfileFrames(TFrames& frames, std::istream& in, ReadReport& report);
int ReadMOL2Frames(TFrames& frames, std::istream& in, ReadReport& report);

// The frames of a file of type whose structure molecule was read from it (by readOpenFile);
// types of one structure give molecule as their one frame. frames.Opening is the frame that
// molecule is: a reader whose frames do not hold it gives molecule alone.
int readFileFrames(int type, const TMolecule& molecule, std::istream& in, ReadReport& report,
                   TFrames& frames);

// A quantum-chemistry output that the structure reader refused because the file ends inside its
// last geometry table: its whole geometries as frames, molecule the last of them. False, both
// left as they are, for any other file.
bool readCutOutputFrames(int type, std::istream& in, TMolecule& molecule, TFrames& frames);
