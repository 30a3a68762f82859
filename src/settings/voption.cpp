/*
 * Runs the vibration options dialog on a style held by reference. SetupWindow fills the controls
 * from it. While the user edits, Refresh describes a copy made by shown(), which takes whatever
 * number a field begins with and refuses nothing. CanClose reads the fields again with range
 * checks and writes to the style only once they have passed; readMarks serves both paths.
 */
#include "settings/voption.h"

#include <cstdint>
#include <cstdlib>

#include "platform/help.h"

namespace {

// The fields take 9 characters and show up to 9 digits.
const int kFieldChars = 9;
const int kFieldDigits = 9;
const int kHelpButton = 11;
const int kQuantumButton = 323;
const int kPaceBox = 324;
const int kThermalBox = 325;
const int kDisplacementLine = 326;
const int kArrowsBox = 327;
const int kArrowScale = 314; // then the width and the colour

} // namespace

MVibroOptionDialog::MVibroOptionDialog(TWindowsObject* parent, const char* name, MVibroStyle& style)
    : TDialog(parent, name), Style(style) {
    // Fields 0 to 2 follow the index order of MVibroStyle::modeValue and field 3 is Phase;
    // SetupWindow, shown() and CanClose rely on that order.
    for (int i = 0; i < 4; ++i)
        EditBox[i] = new MOptionEdit(this, 310 + i, kFieldChars, kFieldDigits);
    for (int i = 0; i < 3; ++i)
        Button[i] = new TRadioButton(this, 320 + i);
    QuantumButton = new TRadioButton(this, kQuantumButton);
    PaceBox = new TCheckBox(this, kPaceBox);
    ThermalBox = new TCheckBox(this, kThermalBox);
    DisplacementLine = new TStatic(this, kDisplacementLine);
    ArrowsBox = new TCheckBox(this, kArrowsBox);
    for (int i = 0; i < 3; ++i)
        ArrowEdit[i] = new MOptionEdit(this, kArrowScale + i, kFieldChars, kFieldDigits);
    OnCommand(kHelpButton, &MVibroOptionDialog::HandleHelpButton);
    // The arrow controls, 314 to 316 and 327, are not listed, so a change in them does not remake
    // the displacement line.
    for (int id : {310, 311, 312, 313, 320, 321, 322, kQuantumButton, kPaceBox, kThermalBox})
        OnCommand(static_cast<UINT>(id), &MVibroOptionDialog::Refresh);
}

void MVibroOptionDialog::SetupWindow() {
    TDialog::SetupWindow();
    for (int i = 0; i < 3; ++i)
        EditBox[i]->ShowFloat(Style.modeValue(i));
    EditBox[3]->ShowFloat(Style.Phase);
    // Button has three entries, so Mode 3 is marked through QuantumButton. With another Mode
    // nothing is marked here, and readMarks then keeps the number.
    if (Style.Mode >= 0 && Style.Mode < 3)
        Button[Style.Mode]->Check();
    if (Style.Mode == 3)
        QuantumButton->Check();
    PaceBox->SetCheck(Style.Pace == 1 ? BF_CHECKED : BF_UNCHECKED);
    ThermalBox->SetCheck(Style.Thermal == 1 ? BF_CHECKED : BF_UNCHECKED);
    ArrowsBox->SetCheck(Style.Arrows == 1 ? BF_CHECKED : BF_UNCHECKED);
    ArrowEdit[0]->ShowFloat(Style.ArrowScale);
    ArrowEdit[1]->ShowFloat(Style.ArrowWidth);
    ArrowEdit[2]->ShowInt(Style.ArrowColor);
    TMessage none(HWindow, 0, 0, 0);
    Refresh(none);
}

MVibroStyle MVibroOptionDialog::shown() {
    // Starting from a copy gives unreadable fields their stored values; the arrow fields are not
    // read here and stay as in Style.
    MVibroStyle style = Style;
    float* values[4] = {&style.Amplitude, &style.Temperature, &style.Quants, &style.Phase};
    for (int i = 0; i < 4; ++i) {
        char text[64] = {};
        EditBox[i]->GetText(text, sizeof text);
        char* end = nullptr;
        // Parsing stops at the first character that does not fit, so "1.5x" counts as 1.5, while
        // an empty field leaves end at text and changes nothing.
        const float value = std::strtof(text, &end);
        if (end != text)
            *values[i] = value;
    }
    readMarks(style);
    return style;
}

void MVibroOptionDialog::readMarks(MVibroStyle& style) {
    for (int i = 0; i < 3; ++i)
        if (Button[i]->GetCheck() == BF_CHECKED)
            style.Mode = static_cast<std::int16_t>(i);
    // Tested after the loop, so this button wins if one of the other three is marked as well.
    if (QuantumButton->GetCheck() == BF_CHECKED)
        style.Mode = 3;
    style.Pace = PaceBox->GetCheck() == BF_CHECKED ? 1 : 0;
    style.Thermal = ThermalBox->GetCheck() == BF_CHECKED ? 1 : 0;
    style.Arrows = ArrowsBox->GetCheck() == BF_CHECKED ? 1 : 0;
}

void MVibroOptionDialog::Refresh(TMessage&) {
    // Calling an empty std::function would throw, and without a window there is no line to set.
    if (Describe && HWindow)
        DisplacementLine->SetText(Describe(shown()).c_str());
}

BOOL MVibroOptionDialog::CanClose() {
    // Values are collected in locals so that a refusal in a later field leaves Style as it was.
    // The || chains stop at the first refusal, so the fields after it are not read.
    float amplitude = 0.0f;
    float temperature = 0.0f;
    float quants = 0.0f;
    float phase = 0.0f;
    if (EditBox[0]->ReadFloat(amplitude, HWindow, " Wrong Amplitude ", 0.01f, 10000.0f) ||
        EditBox[1]->ReadFloat(temperature, HWindow, " Wrong Tempearature ", 0.0f, 10000.0f) ||
        EditBox[2]->ReadFloat(quants, HWindow, " Wrong Quantum number", 0.0f, 10000.0f) ||
        EditBox[3]->ReadFloat(phase, HWindow, " Wrong Vibrational Phase ", 0.01f, 108.0f))
        return FALSE;
    float arrowScale = 0.0f;
    float arrowWidth = 0.0f;
    int arrowColor = 0;
    if (ArrowEdit[0]->ReadFloat(arrowScale, HWindow, " Wrong Arrow Length ", 0.01f, 1000.0f) ||
        ArrowEdit[1]->ReadFloat(arrowWidth, HWindow, " Wrong Arrow Width ", 0.001f, 10.0f) ||
        ArrowEdit[2]->ReadInt(arrowColor, HWindow, " Wrong Arrow Colour ", 0, kArrowColorLast))
        return FALSE;
    // Nothing below can refuse, so the style changes as a whole. The colour was limited to 0 to
    // 103 and fits 16 bits.
    Style.ArrowScale = arrowScale;
    Style.ArrowWidth = arrowWidth;
    Style.ArrowColor = static_cast<std::int16_t>(arrowColor);
    Style.Amplitude = amplitude;
    Style.Temperature = temperature;
    Style.Quants = quants;
    Style.Phase = phase;
    readMarks(Style);
    return TRUE;
}

void MVibroOptionDialog::HandleHelpButton(TMessage&) {
    // Its own topic: the contents command would show the contents whatever the number.
    WinHelp(HWindow, "kelvane.hlp", HELP_CONTEXT, 403L);
}
