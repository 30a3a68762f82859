#include "settings/voption.h"

#include <cstdint>

#include "platform/help.h"

namespace {

// The fields take 9 characters and show up to 9 digits.
const int kFieldChars = 9;
const int kFieldDigits = 9;
const int kHelpButton = 11;

} // namespace

MVibroOptionDialog::MVibroOptionDialog(TWindowsObject* parent, const char* name, MVibroStyle& style)
    : TDialog(parent, name), Style(style) {
    for (int i = 0; i < 4; ++i)
        EditBox[i] = new MOptionEdit(this, 310 + i, kFieldChars, kFieldDigits);
    for (int i = 0; i < 3; ++i)
        Button[i] = new TRadioButton(this, 320 + i);
    OnCommand(kHelpButton, &MVibroOptionDialog::HandleHelpButton);
}

void MVibroOptionDialog::SetupWindow() {
    TDialog::SetupWindow();
    for (int i = 0; i < 3; ++i)
        EditBox[i]->ShowFloat(Style.modeValue(i));
    EditBox[3]->ShowFloat(Style.Phase);
    if (Style.Mode >= 0 && Style.Mode < 3)
        Button[Style.Mode]->Check();
}

BOOL MVibroOptionDialog::CanClose() {
    float amplitude = 0.0f;
    float temperature = 0.0f;
    float quants = 0.0f;
    float phase = 0.0f;
    if (EditBox[0]->ReadFloat(amplitude, HWindow, " Wrong Amplitude ", 0.01f, 10000.0f) ||
        EditBox[1]->ReadFloat(temperature, HWindow, " Wrong Tempearature ", 0.0f, 10000.0f) ||
        EditBox[2]->ReadFloat(quants, HWindow, " Wrong Quantum number", 0.0f, 10000.0f) ||
        EditBox[3]->ReadFloat(phase, HWindow, " Wrong Vibrational Phase ", 0.01f, 108.0f))
        return FALSE;
    Style.Amplitude = amplitude;
    Style.Temperature = temperature;
    Style.Quants = quants;
    Style.Phase = phase;
    for (int i = 0; i < 3; ++i)
        if (Button[i]->GetCheck() == BF_CHECKED)
            Style.Mode = static_cast<std::int16_t>(i);
    return TRUE;
}

void MVibroOptionDialog::HandleHelpButton(TMessage&) {
    // Its own topic: the contents command would show the contents whatever the number.
    WinHelp(HWindow, "kelvane.hlp", HELP_CONTEXT, 403L);
}
