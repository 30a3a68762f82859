#pragma once

#include <functional>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "settings/option.h"

// Vibration, Option: edits the main window's VibroStyle (template
// "VIBROOPTIONS", caption "Vibration Options", help number 403). What it
// changes is never written to the settings file.
class MVibroOptionDialog : public TDialog {
public:
    MVibroOptionDialog(TWindowsObject* parent, const char* name, MVibroStyle& style);

    void SetupWindow() override;
    // Reads Amplitude, Temperature, Quants, Phase, ArrowScale, ArrowWidth and ArrowColor in
    // this order, whatever the mode; the first refusal stores nothing. Mode becomes the marked
    // radio button (the last marked one; none marked keeps it).
    BOOL CanClose() override;
    void HandleHelpButton(TMessage& msg);
    // A field or mark changed: the displacement line (326) is made again for the values shown.
    void Refresh(TMessage& msg);

    // The line shown in 326 for a style, given by the caller (the largest displacement of the
    // modes read); without it 326 stays empty.
    std::function<std::string(const MVibroStyle&)> Describe;

    MVibroStyle& Style;
    // 310 to 313: Amplitude, Temperature, Quants, Phase; field i and button i
    // belong to the value of Mode i.
    MOptionEdit* EditBox[4];
    TRadioButton* Button[3];     // 320 to 322
    TRadioButton* QuantumButton; // 323: Mode 3, the temperature of field 311
    TCheckBox* PaceBox;          // 324: Pace
    TCheckBox* ThermalBox;       // 325: Thermal
    TStatic* DisplacementLine;   // 326
    TCheckBox* ArrowsBox;        // 327: Arrows
    // 314 to 316: ArrowScale, ArrowWidth, ArrowColor
    MOptionEdit* ArrowEdit[3];

private:
    // The style the controls show; a field that holds no number keeps the stored value.
    MVibroStyle shown();
    // Mode from the marked radio button (the last marked; none keeps it), Pace, Thermal and
    // Arrows from their boxes.
    void readMarks(MVibroStyle& style);
};
