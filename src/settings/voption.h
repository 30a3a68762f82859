#pragma once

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
    // Reads Amplitude, Temperature, Quants and Phase in this order, whatever
    // the mode; the first refusal stores nothing. Mode becomes the marked
    // radio button (the last marked one; none marked keeps it).
    BOOL CanClose() override;
    void HandleHelpButton(TMessage& msg);

    MVibroStyle& Style;
    // 310 to 313: Amplitude, Temperature, Quants, Phase; field i and button i
    // belong to the value of Mode i.
    MOptionEdit* EditBox[4];
    TRadioButton* Button[3]; // 320 to 322
};
