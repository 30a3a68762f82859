#pragma once

#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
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
class MVibroStyle {
public:
    MVibroStyle() = default;

    float Phase = 60.00f;        // phase advance per step, in degrees
    float Amplitude = 1.00f;     // amplitude used when Mode is 0
    float Temperature = 279.15f; // kelvin, used when Mode is 1
    float Quants = 0.0f;         // vibrational quantum number, used when Mode is 2
    std::int16_t Mode = 0;       // 0 Amplitude, 1 Temperature, 2 Quants

    // Amplitude, Temperature and Quants by index 0 to 2 (Mode selects one);
    // an index outside 0 to 2 gives Amplitude.
    float& modeValue(int index);
    float modeValue(int index) const;

    // Returns 0. A stored Mode outside 0 to 2 keeps the value Mode had; a
    // value that holds no number gives the default.
    int getFile();
};

// Which kind of structure file File Open reads: section [FILE].
class FileParameters {
public:
    FileParameters() = default;

    std::int16_t Type = 0; // 0 XYZ, 1 PDB, 2 Gaussian output

    // Loads Type (a name that is not one of FileTypeNames keeps the old
    // Type) and makes the stored "Directory" the current directory, when
    // there is one and it still exists. Returns 0.
    int getFile();
    // Writes Type and the current directory (removing "Directory" when the
    // current directory cannot be had or stored). Returns 0.
    int putFile();
};

extern const char* const PlotFlagKeys[4];               // "ShowAtoms", ..., "LabelAtoms"
extern const char* const FileTypeNames[InputTypeCount]; // "XYZ", "PDB", "GaussianOutput"

// Elements whose radii the user set (from the settings file or the chemistry
// dialog); their radii are written by the next save.
extern std::int16_t RadiusChanged[104];

// ChemistryInfo::getFile and putFile, which load and save [CHEMISTRY]
// ("BondFudge" and the "AtomRadii" list of the elements in RadiusChanged),
// are defined with these records.

// ------------------------------------------------------- option dialogs

// The text an option field shows for value: the fewest significant digits
// (at most 9) that read back to the same float, in plain decimal form unless
// the value lies below 0.0001 or from 10^digits on, where the exponent form
// is used (1e-05). With digits 5 this is the %.5g form whenever that form
// reads back to the value: 0.06 shows as 0.06, 3.0 as 3, 1.12 as 1.12; with
// digits 9 279.15 shows as 279.15, not 279.149994. Independent of the
// locale.
std::string OptionFieldText(float value, int digits);

// An edit field of an option dialog that remembers what the dialog put into
// it. A field whose text is still the text put in reads back as the value put
// in, accepted as it is, even when it lies outside the field's bounds (a
// value from the settings file); any other text goes through GetEditFloat or
// GetEditInt. A text longer than the field's limit raises the limit for it,
// so that the whole value is shown.
class MOptionEdit : public TEdit {
public:
    // textLen: the field's limit for typing; digits: as OptionFieldText.
    MOptionEdit(TWindowsObject* parent, int resourceId, int textLen, int digits);

    // Replaces the text with the value's form.
    void ShowFloat(float value);
    void ShowInt(int value);
    // 0 accepted, 1 refused (the message was shown), as the edit-field readers.
    int ReadFloat(float& value, HWND owner, const char* message, float min, float max);
    int ReadInt(int& value, HWND owner, const char* message, int min, int max);

private:
    void Put(const std::string& text);
    bool Unchanged();

    int BaseLen;
    int Digits;
    bool HasShown = false;
    std::string Shown;
    float ShownFloat = 0.0f;
    int ShownInt = 0;
};

// Options, Plot: edits the main window's PlotStyle (template "COLOROPTIONS",
// caption "Color and Plot options", help number 401).
class MColorOptionDialog : public TDialog {
public:
    MColorOptionDialog(TWindowsObject* parent, const char* name, MPlotStyle& style);

    void SetupWindow() override;
    // Reads Bond Width, Bond Color, Rotation Angle, Sphere Factor and Stereo
    // Angle in this order; the first refusal stores nothing.
    BOOL CanClose() override;
    void HandleHelpButton(TMessage& msg);

    MPlotStyle& Style;
    MOptionEdit* BondWidthEdit;    // 310
    MOptionEdit* BondColorEdit;    // 311
    MOptionEdit* AngleEdit;        // 312
    MOptionEdit* SphereFactorEdit; // 313
    MOptionEdit* StereoAngleEdit;  // 314
    TCheckBox* FlagBox[4];         // 340 to 343, the flags by index
};

// Options, Inputs: chooses the main window's FileParams.Type (template
// "INPUTOPTIONS", caption "Input Options", help number 400).
class MInputOptionDialog : public TDialog {
public:
    MInputOptionDialog(TWindowsObject* parent, const char* name, FileParameters& params);

    void SetupWindow() override;
    // Type becomes the selected line; without a selection it stays.
    BOOL CanClose() override;
    void HandleHelpButton(TMessage& msg);

    FileParameters& Params;
    TListBox* TypeList; // 350
};

// Options, Chemistry: edits ChemistryInfo::BondFudge and the radii of one
// element at a time (template "CHEMISTRYOPTIONS", caption "Chemistry
// options", help number 402).
class MChemistryOptionDialog : public TDialog {
public:
    MChemistryOptionDialog(TWindowsObject* parent, const char* name);

    // Fills the bond fudge; the radius fields start disabled.
    void SetupWindow() override;
    // Stores BondFudge at once, then, after a successful Radius, the radii of
    // SelectedElement and its RadiusChanged flag.
    BOOL CanClose() override;
    // The Radius button (10): reads the element and shows its radii.
    void HandleMoreButton(TMessage& msg);
    void HandleHelpButton(TMessage& msg);

    std::int16_t SelectedElement = 0;     // the element Radius last accepted
    std::int16_t RadiusFieldsEnabled = 0; // 1 after a successful Radius
    MOptionEdit* BondFudgeEdit;           // 310
    TEdit* ElementEdit;                   // 311
    MOptionEdit* CovalentEdit;            // 312
    MOptionEdit* VanDerWaalsEdit;         // 313
    TStatic* CovalentLabel;               // 314
    TStatic* VanDerWaalsLabel;            // 315

private:
    void EnableRadiusFields(bool enable);
};

// The dialog templates of the option dialogs (defined in resources/).
void RegisterOptionDialogs();
