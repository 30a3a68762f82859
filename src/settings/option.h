#pragma once

#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "settings/style.h"

// The option dialogs, which edit the settings records (settings/style.h) in
// place; none of them writes the settings file.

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
    TCheckBox* OrientBox;          // 344, OrientOnOpen
    TCheckBox* ShadedBox;          // 345, ShadedSpheres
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

// Options, Chemistry: edits ChemistryInfo::BondFudge, BondsFromFile and the
// radii of one element at a time (template "CHEMISTRYOPTIONS", caption "Chemistry
// options", help number 402).
class MChemistryOptionDialog : public TDialog {
public:
    MChemistryOptionDialog(TWindowsObject* parent, const char* name);

    // Fills the bond fudge and the bonds check box; the radius fields start
    // disabled.
    void SetupWindow() override;
    // Stores BondFudge and BondsFromFile at once, then, after a successful
    // Radius, the radii of SelectedElement and its RadiusChanged flag.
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
    TCheckBox* BondsFromFileBox;          // 316

private:
    void EnableRadiusFields(bool enable);
};

// The dialog templates of the option dialogs (defined in resources/).
void RegisterOptionDialogs();
