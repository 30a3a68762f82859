#pragma once

// The mode selection dialog: one line per normal mode, the current mode
// preselected; OK makes the selected line the current mode.

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/types.h"
#include "platform/window.h"
#include "readers/readvibr.h"

// Control numbers of the template "SELECTMODE".
constexpr int ID_MODELIST = 350;
constexpr int ID_MODEHELP = 11;

class MVibroDialog : public TDialog {
public:
    MVibroDialog(TWindowsObject* parent, const char* templateName, TVibration& modes);
    ~MVibroDialog() override;

    TVibration* Vibration; // not owned; CurrentMode is written on OK
    TListBox* ModeList;    // control 350, deleted with the dialog

    // Stores the selected line as the current mode; always TRUE. Without a
    // selected line the current mode is kept.
    BOOL CanClose() override;
    // Lists the modes and selects the current one, or line 0 when the list
    // has no line of that number; OK is disabled for an empty list.
    void SetupWindow() override;
    // Shows the contents of the help file; the dialog stays open.
    void HandleHelpButton(TMessage& msg);
};
