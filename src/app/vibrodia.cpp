// The mode selection dialog.

#include "app/vibrodia.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/kelvane.h"
#include "platform/help.h"

// The help number of this dialog; the contents command shows the contents
// topic whatever the number.
namespace {
constexpr DWORD kHelpNumber = 501;
}

MVibroDialog::MVibroDialog(TWindowsObject* parent, const char* templateName, TVibration& modes)
    : TDialog(parent, templateName), Vibration(&modes), ModeList(new TListBox(this, ID_MODELIST)) {
    OnCommand(ID_MODEHELP, &MVibroDialog::HandleHelpButton);
}

MVibroDialog::~MVibroDialog() = default;

void MVibroDialog::SetupWindow() {
    TDialog::SetupWindow();
    // Only modes with a name line are listed, so line i is always mode i.
    const int lines =
        std::min<int>(Vibration->nModes, static_cast<int>(Vibration->ModeName.size()));
    for (int i = 0; i < lines; ++i) {
        const std::array<char, 21>& name = Vibration->ModeName[static_cast<size_t>(i)];
        ModeList->AddString(std::string(name.data(), strnlen(name.data(), name.size())).c_str());
    }
    if (ModeList->SetSelIndex(Vibration->CurrentMode) == LB_ERR)
        ModeList->SetSelIndex(0);
    if (ModeList->GetCount() <= 0)
        EnableWindow(GetItemHandle(IDOK), FALSE);
}

BOOL MVibroDialog::CanClose() {
    const int line = ModeList->GetSelIndex();
    if (line >= 0 && line < Vibration->nModes)
        Vibration->CurrentMode = static_cast<int16_t>(line);
    return TRUE;
}

void MVibroDialog::HandleHelpButton(TMessage&) {
    // Its own topic: the contents command would show the contents whatever the number.
    WinHelp(HWindow, szHelpFileName, HELP_CONTEXT, kHelpNumber);
}
