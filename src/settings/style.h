#pragma once

#include <cstdint>

#include "readers/results.h"

// Settings records kept by the main window and stored in kelvane.ini.
// Real values are held in memory as floats and stored as whole hundredths.
// Each load reads the file once, and each save writes it once, or joins the
// SettingsFile (settings/util.h) that is open around it.

// A scaled setting as it was last read: the whole number of hundredths
// stored and the float it gave. A float cannot hold every such number (from
// about 2^24 hundredths on), so a setting that still holds the float read is
// saved as the number read rather than as the nearest hundredth of the float.
struct StoredHundredths {
    float value = 0.0f;
    int hundredths = 0;
    bool read = false;
};

// How the molecule is drawn: section [PLOT].
class MPlotStyle {
public:
    MPlotStyle() = default;

    float SphereFactor = 0.20f; // sphere radius / van der Waals radius
    float BondWidth = 0.06f;    // bond width in molecule units
    std::int16_t BondColor = 1; // colour number of bonds while atoms are shown
    float Angle = 1.00f;        // rotation step in degrees
    float StereoAngle = 3.00f;  // turn of each stereo pane, in degrees
    std::int16_t ShowAtoms = 1;
    std::int16_t ShowHydrogens = 1;
    std::int16_t ShowBonds = 1;
    std::int16_t LabelAtoms = 1;
    // At every open the picture is turned to the molecule's principal axes
    // (key "OrientOnOpen"); off, a new molecule keeps the orientation shown.
    std::int16_t OrientOnOpen = 1;
    // Atoms drawn as lit spheres and bonds as lit cylinders, farther atoms faded toward the
    // background (key "ShadedSpheres"); off, flat discs outlined in blue.
    std::int16_t ShadedSpheres = 0;

    // The four flags by index 0 to 3, in the order of PlotFlagKeys;
    // an index outside 0 to 3 gives ShowAtoms.
    std::int16_t& flag(int index);
    std::int16_t flag(int index) const;

    // Each returns 0. Values are taken as stored, except that a whole number
    // beyond 16 bits keeps the value the field had, and a value that holds no
    // number gives the default. A value read is saved unchanged.
    int getFile();
    int putFile();

private:
    StoredHundredths stored_[4]; // BondWidth, SphereFactor, Angle, StereoAngle
};

// How a vibration is animated: section [VIBRO], read only.
// The last colour number of the palette (0 black, then the elements).
constexpr int kArrowColorLast = 103;

class MVibroStyle {
public:
    MVibroStyle() = default;

    float Phase = 60.00f;        // phase advance per step, in degrees
    float Amplitude = 1.00f;     // amplitude used when Mode is 0
    float Temperature = 279.15f; // kelvin, used when Mode is 1
    float Quants = 0.0f;         // vibrational quantum number, used when Mode is 2
    // 0 Amplitude, 1 Temperature (classical), 2 Quants, 3 Temperature (quantum: the
    // root-mean-square displacement of the quantum oscillator at that temperature)
    std::int16_t Mode = 0;
    // 1: every mode advances by Phase times its frequency over the slowest real mode's, on one
    // clock; 0: every mode by Phase.
    std::int16_t Pace = 0;
    // 1: the animation moves all real modes at once, each with its thermal amplitude (quantum
    // for Mode 3, classical otherwise) and a fixed phase; 0: the current mode alone.
    std::int16_t Thermal = 0;
    // 1: the current mode's displacement drawn as arrows from the atoms' outlines, ArrowScale
    // angstrom of arrow per angstrom of displacement times the amplitude, ArrowWidth angstrom
    // wide in the colour number ArrowColor; 0: none.
    std::int16_t Arrows = 0;
    float ArrowScale = 1.00f;
    float ArrowWidth = 0.05f;
    std::int16_t ArrowColor = 9;

    // Amplitude, Temperature and Quants by index 0 to 2 (Mode selects one);
    // an index outside 0 to 2 gives Amplitude.
    float& modeValue(int index);
    float modeValue(int index) const;

    // Returns 0. A stored Mode outside 0 to 3, a Pace, Thermal or Arrows other than 0 or 1, or
    // an ArrowColor outside the palette, keeps the value it had; a value that holds no number gives
    // the default.
    int getFile();
};

// Which kind of structure file File Open reads: section [FILE].
class FileParameters {
public:
    FileParameters() = default;

    std::int16_t Type = 0; // 0 XYZ, 1 PDB, 2 Gaussian output, 3 and up other programs' and formats

    // Loads Type (a name that is not one of FileTypeNames keeps the old
    // Type) and makes the stored "Directory" the current directory, when
    // there is one and it still exists. Returns 0.
    int getFile();
    // Writes Type and the current directory (removing "Directory" when the
    // current directory cannot be had or stored). Returns 0.
    int putFile();
};

extern const char* const PlotFlagKeys[4]; // "ShowAtoms", ..., "LabelAtoms"
// "XYZ", "PDB", "GaussianOutput", "ORCAOutput", "ORCAHessian", "GaussianFchk", "Molden",
// "QChemOutput", "Psi4Output", "GAMESSOutput", "NWChemOutput",
// "MDLMolfile", "TriposMOL2", "TinkerXYZ", "mmCIF"
extern const char* const FileTypeNames[InputTypeCount];

// Elements whose radii the user set (from the settings file or the chemistry
// dialog); their radii are written by the next save.
extern std::int16_t RadiusChanged[104];

// ChemistryInfo::getFile and putFile (model/chemistr.h), which load and save
// [CHEMISTRY] ("BondFudge" and the "AtomRadii" list of the elements in
// RadiusChanged), are defined in settings/chemistr_file.cpp.
