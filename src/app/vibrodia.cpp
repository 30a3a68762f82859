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
constexpr std::size_t kFieldWidth = 10;

// The list line of mode k: its name record, with an imaginary mode's frequency (read as a
// negative number) shown as its size followed by "i", right-aligned in the same ten characters.
std::string listLine(const TVibration& v, std::size_t k) {
    const std::array<char, 21>& name = v.ModeName[k];
    std::string line(name.data(), strnlen(name.data(), name.size()));
    if (k >= v.Frequency.size() || !(v.Frequency[k] < 0.0f) || line.size() <= kFieldWidth)
        return line;
    std::string frequency = line.substr(kFieldWidth);
    const std::size_t start = frequency.find_first_not_of(" -");
    frequency = start == std::string::npos ? std::string() : frequency.substr(start);
    while (!frequency.empty() && frequency.back() == ' ')
        frequency.pop_back();
    frequency += 'i';
    if (frequency.size() < kFieldWidth)
        frequency.insert(0, kFieldWidth - frequency.size(), ' ');
    return line.substr(0, kFieldWidth) + frequency;
}
} // namespace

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
    for (int i = 0; i < lines; ++i)
        ModeList->AddString(listLine(*Vibration, static_cast<std::size_t>(i)).c_str());
    if (ModeList->SetSelIndex(Vibration->CurrentMode) == LB_ERR)
        ModeList->SetSelIndex(0);
    if (ModeList->GetCount() <= 0)
        EnableWindow(GetItemHandle(IDOK), FALSE);
}

BOOL MVibroDialog::CanClose() {
    const int line = ModeList->GetSelIndex();
    if (line >= 0 && line < Vibration->nModes)
        Vibration->CurrentMode = static_cast<int32_t>(line);
    return TRUE;
}

void MVibroDialog::HandleHelpButton(TMessage&) {
    // Its own topic: the contents command would show the contents whatever the number.
    WinHelp(HWindow, szHelpFileName, HELP_CONTEXT, kHelpNumber);
}
