/*
 * Fills the option dialogs from the settings in memory, then checks and stores what the user
 * leaves in them. SetupWindow shows each number as a short text that reads back to the same value,
 * and CanClose reads the fields, where an untouched text yields the remembered value itself, so
 * closing an unedited dialog rounds nothing. Two dialogs hold references to the caller's records,
 * which must outlive them; the third works on ChemistryInfo's class-wide data. That one has a step
 * between: its radius fields count only after the Radius button has accepted an element.
 */
#include "settings/option.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "model/chemistr.h"
#include "platform/help.h"
#include "settings/util.h"

namespace {

const char* const kHelpFile = "kelvane.hlp";

// The plot and chemistry fields take 5 characters and show 5 digits.
const int kFieldChars = 5;
// This sets where the exponent form begins: 99999 stays plain, 123456 shows as 1.23456e+05.
const int kFieldDigits = 5;

// Control numbers shared by the option dialogs.
const int kHelpButton = 11;
const int kRadiusButton = 10;

bool readsBackAs(const std::string& text, float value) {
    // The whole text must be used up and give an equal float, so a NaN never passes.
    float back = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && back == value;
}

// A form with an exponent, "d.ddde+XX", written out in plain decimal digits
// when its exponent lies from 0 to below maxExponent; others stay as they are.
std::string plainForm(const std::string& text, int maxExponent) {
    // With maxExponent 5, 1.2e+04 has the digits 12 and exponent 4, so 4 + 1 - 2 = 3 zeros follow
    // and the result is 12000. 1.23456e+05 and 1e-05 lie outside the range and stay.
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    int exponent = 0;
    const char* first = text.data() + e + 1;
    // from_chars accepts a minus sign but no plus sign, so the plus is stepped over.
    if (*first == '+')
        ++first;
    if (std::from_chars(first, text.data() + text.size(), exponent).ec != std::errc() ||
        exponent < 0 || exponent >= maxExponent)
        return text;
    std::string digits;
    std::string sign;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] == '-')
            sign = "-";
        else if (text[i] != '.')
            digits += text[i];
    }
    // The exponent is at least the number of digits after the point, so the
    // value is whole: the digits, then zeros up to the units.
    if (digits.size() > static_cast<std::size_t>(exponent) + 1)
        return text;
    digits.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    return sign + digits;
}

} // namespace

std::string OptionFieldText(float value, int digits) {
    char buffer[64];
    // Infinity and NaN leave early, because the digit search and the power-of-ten test below make
    // sense only for finite values.
    if (!std::isfinite(value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
    std::string text;
    // Nine significant digits are enough for any float to read back. 1.12 fails as 1 and 1.1 and
    // stops at three digits; 12000 stops at two as 1.2e+04, which plainForm writes out.
    int precision = 1;
    for (; precision <= 9; ++precision) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::general, precision);
        text.assign(buffer, result.ptr);
        if (readsBackAs(text, value))
            break;
    }
    // The general form writes out a value of more digits than its exponent
    // in full; from 10^digits on the field shows the exponent form instead.
    // The last of the fewest digits is not 0, so no trailing zero appears.
    if (text.find('e') == std::string::npos &&
        std::fabs(static_cast<double>(value)) >= std::pow(10.0, digits)) {
        // precision counts significant digits, but the scientific form counts those after the
        // point, hence the - 1. 123456 needs six digits, so five follow the point. The cap matters
        // only if the loop ran out, which leaves precision at 10.
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                          std::min(precision, 9) - 1);
        text.assign(buffer, result.ptr);
    }
    return plainForm(text, digits);
}

MOptionEdit::MOptionEdit(TWindowsObject* parent, int resourceId, int textLen, int digits)
    : TEdit(parent, resourceId, textLen), BaseLen(textLen), Digits(digits) {}

void MOptionEdit::Put(const std::string& text) {
    // The limit grows for a long text, such as the 11 characters of 1.23456e+05, and falls back to
    // BaseLen with the next text that fits.
    const int limit = std::max(BaseLen, static_cast<int>(text.size()));
    if (limit != TextLen) {
        TextLen = limit;
        TEdit::SetupWindow(); // applies the new limit to the field
    }
    Clear();
    Insert(text.c_str());
    // Unchanged compares the field with this copy, so text the dialog puts in must go through Put;
    // written any other way it would count as the user's edit.
    Shown = text;
    HasShown = true;
}

void MOptionEdit::ShowFloat(float value) {
    Put(OptionFieldText(value, Digits));
    ShownFloat = value;
    // No integer is kept for a float, so a field filled here must be read with ReadFloat; ReadInt
    // on the untouched text would give 0.
    ShownInt = 0;
}

void MOptionEdit::ShowInt(int value) {
    Put(std::to_string(value));
    ShownInt = value;
    ShownFloat = static_cast<float>(value);
}

bool MOptionEdit::Unchanged() {
    // Until the first Put a field never counts as unchanged, even when empty. Only the text is
    // compared, so typing the same characters again still gives the remembered value.
    return HasShown && GetText() == Shown;
}

int MOptionEdit::ReadFloat(float& value, HWND owner, const char* message, float min, float max) {
    if (Unchanged()) {
        value = ShownFloat;
        return 0;
    }
    return GetEditFloat(this, value, owner, message, min, max);
}

int MOptionEdit::ReadInt(int& value, HWND owner, const char* message, int min, int max) {
    if (Unchanged()) {
        value = ShownInt;
        return 0;
    }
    return GetEditInt(this, value, owner, message, min, max);
}

// ---------------------------------------------------------------- plot

MColorOptionDialog::MColorOptionDialog(TWindowsObject* parent, const char* name, MPlotStyle& style)
    : TDialog(parent, name), Style(style) {
    // The numbers are the control ids of the dialog template. The flag boxes take 340 + i, so box
    // i and Style.flag(i) must keep the same order.
    BondWidthEdit = new MOptionEdit(this, 310, kFieldChars, kFieldDigits);
    BondColorEdit = new MOptionEdit(this, 311, kFieldChars, kFieldDigits);
    AngleEdit = new MOptionEdit(this, 312, kFieldChars, kFieldDigits);
    SphereFactorEdit = new MOptionEdit(this, 313, kFieldChars, kFieldDigits);
    StereoAngleEdit = new MOptionEdit(this, 314, kFieldChars, kFieldDigits);
    for (int i = 0; i < 4; ++i)
        FlagBox[i] = new TCheckBox(this, 340 + i);
    OrientBox = new TCheckBox(this, 344);
    ShadedBox = new TCheckBox(this, 345);
    OnCommand(kHelpButton, &MColorOptionDialog::HandleHelpButton);
}

void MColorOptionDialog::SetupWindow() {
    // The base set-up comes first because the calls below act on the controls' windows.
    TDialog::SetupWindow();
    BondWidthEdit->ShowFloat(Style.BondWidth);
    BondColorEdit->ShowInt(Style.BondColor);
    AngleEdit->ShowFloat(Style.Angle);
    SphereFactorEdit->ShowFloat(Style.SphereFactor);
    StereoAngleEdit->ShowFloat(Style.StereoAngle);
    for (int i = 0; i < 4; ++i)
        FlagBox[i]->SetCheck(Style.flag(i) != 0 ? BF_CHECKED : BF_UNCHECKED);
    OrientBox->SetCheck(Style.OrientOnOpen != 0 ? BF_CHECKED : BF_UNCHECKED);
    ShadedBox->SetCheck(Style.ShadedSpheres != 0 ? BF_CHECKED : BF_UNCHECKED);
}

BOOL MColorOptionDialog::CanClose() {
    // The values are collected in locals, and the || chain stops at the first refusal, so the user
    // gets one message and Style changes only after all five fields pass.
    float width = 0.0f;
    int color = 0;
    float angle = 0.0f;
    float sphere = 0.0f;
    float stereo = 0.0f;
    if (BondWidthEdit->ReadFloat(width, HWindow, " Wrong Bond Width ", 0.01f, 10.0f) ||
        BondColorEdit->ReadInt(color, HWindow, " Wrong Bond Color", 0, 10) ||
        AngleEdit->ReadFloat(angle, HWindow, " Wrong Rotation Angle", 0.01f, 180.0f) ||
        SphereFactorEdit->ReadFloat(sphere, HWindow, " Wrong Sphere Factor", 0.01f, 1.0f) ||
        StereoAngleEdit->ReadFloat(stereo, HWindow, " Wrong Stereo Angle", 0.01f, 10.0f))
        return FALSE;
    Style.BondWidth = width;
    // The field shows a 16-bit colour or accepts 0 to 10, so the value fits.
    Style.BondColor = static_cast<std::int16_t>(color);
    Style.Angle = angle;
    Style.SphereFactor = sphere;
    Style.StereoAngle = stereo;
    // A box in any state other than BF_CHECKED is stored as 0.
    for (int i = 0; i < 4; ++i)
        Style.flag(i) = FlagBox[i]->GetCheck() == BF_CHECKED ? 1 : 0;
    Style.OrientOnOpen = OrientBox->GetCheck() == BF_CHECKED ? 1 : 0;
    Style.ShadedSpheres = ShadedBox->GetCheck() == BF_CHECKED ? 1 : 0;
    return TRUE;
}

void MColorOptionDialog::HandleHelpButton(TMessage&) {
    WinHelp(HWindow, kHelpFile, HELP_CONTEXT, 401L);
}

// --------------------------------------------------------------- input

MInputOptionDialog::MInputOptionDialog(TWindowsObject* parent, const char* name,
                                       FileParameters& params)
    : TDialog(parent, name), Params(params) {
    TypeList = new TListBox(this, 350);
    OnCommand(kHelpButton, &MInputOptionDialog::HandleHelpButton);
}

void MInputOptionDialog::SetupWindow() {
    TDialog::SetupWindow();
    // The line index serves as the type number, here and in CanClose, so FileTypeNames must keep
    // the order of the types. A Type that is not an input type leaves no line selected by this
    // code.
    for (const char* name : FileTypeNames)
        TypeList->AddString(name);
    if (isInputType(Params.Type))
        TypeList->SetSelIndex(Params.Type);
}

BOOL MInputOptionDialog::CanClose() {
    const int selected = TypeList->GetSelIndex();
    // The test comes before the narrowing cast, so only a valid type number is stored.
    if (isInputType(selected))
        Params.Type = static_cast<std::int16_t>(selected);
    return TRUE;
}

void MInputOptionDialog::HandleHelpButton(TMessage&) {
    WinHelp(HWindow, kHelpFile, HELP_CONTEXT, 400L);
}

// ----------------------------------------------------------- chemistry

MChemistryOptionDialog::MChemistryOptionDialog(TWindowsObject* parent, const char* name)
    : TDialog(parent, name) {
    // Ids 310 to 314 also appear in the plot dialog for other fields; an id has meaning only
    // within its own dialog.
    BondFudgeEdit = new MOptionEdit(this, 310, kFieldChars, kFieldDigits);
    // A plain TEdit is enough here, as no Show call puts a value in that would have to be
    // remembered.
    ElementEdit = new TEdit(this, 311, kFieldChars);
    CovalentEdit = new MOptionEdit(this, 312, kFieldChars, kFieldDigits);
    VanDerWaalsEdit = new MOptionEdit(this, 313, kFieldChars, kFieldDigits);
    CovalentLabel = new TStatic(this, 314);
    VanDerWaalsLabel = new TStatic(this, 315);
    BondsFromFileBox = new TCheckBox(this, 316);
    OnCommand(kRadiusButton, &MChemistryOptionDialog::HandleMoreButton);
    OnCommand(kHelpButton, &MChemistryOptionDialog::HandleHelpButton);
}

void MChemistryOptionDialog::EnableRadiusFields(bool enable) {
    // The flag changes together with the four controls because CanClose goes by the flag alone
    // when it decides whether to read the radii.
    RadiusFieldsEnabled = enable ? 1 : 0;
    for (TWindowsObject* control :
         {static_cast<TWindowsObject*>(CovalentEdit), static_cast<TWindowsObject*>(VanDerWaalsEdit),
          static_cast<TWindowsObject*>(CovalentLabel),
          static_cast<TWindowsObject*>(VanDerWaalsLabel)})
        EnableWindow(control->HWindow, enable ? TRUE : FALSE);
}

void MChemistryOptionDialog::SetupWindow() {
    TDialog::SetupWindow();
    BondFudgeEdit->ShowFloat(ChemistryInfo::BondFudge);
    BondsFromFileBox->SetCheck(ChemistryInfo::BondsFromFile != 0 ? BF_CHECKED : BF_UNCHECKED);
    // No element has been accepted yet, so the radius fields have no radii to show.
    EnableRadiusFields(false);
}

void MChemistryOptionDialog::HandleMoreButton(TMessage&) {
    int element = SelectedElement;
    const int refused =
        GetEditSymbol(ElementEdit, element, HWindow, " Wrong Atomic Number \n or Chemical Symbol");
    // hasEntry sees the full int before it is narrowed to 16 bits, and an element without an entry
    // becomes 0, which keeps the later look-ups inside the table. This assignment runs on a
    // refusal too.
    SelectedElement = static_cast<std::int16_t>(ChemistryInfo::hasEntry(element) ? element : 0);
    if (refused) {
        // A refusal also shuts fields opened by an earlier success. Otherwise CanClose could store
        // radii still on show from the earlier element under a SelectedElement that has just
        // changed.
        EnableRadiusFields(false);
        return;
    }
    EnableRadiusFields(true);
    // This replaces whatever was typed for the previous element. Radii reach the table only
    // through CanClose, so one closing stores those of one element at most.
    CovalentEdit->ShowFloat(ChemistryInfo::covalentRadiusOf(SelectedElement));
    VanDerWaalsEdit->ShowFloat(ChemistryInfo::vanDerWaalsRadiusOf(SelectedElement));
}

BOOL MChemistryOptionDialog::CanClose() {
    float fudge = 0.0f;
    if (BondFudgeEdit->ReadFloat(fudge, HWindow, " Bond Fudge is out of range 0.01 -- 10.00 ",
                                 0.01f, 10.0f))
        return FALSE;
    // Stored before the radii are read: they stay even when those are refused.
    ChemistryInfo::BondFudge = fudge;
    ChemistryInfo::BondsFromFile = BondsFromFileBox->GetCheck() == BF_CHECKED ? 1 : 0;
    // With the fields disabled, their content is neither read nor able to keep the dialog open.
    if (RadiusFieldsEnabled == 0)
        return TRUE;
    float covalent = 0.0f;
    float vanDerWaals = 0.0f;
    // The lower bounds differ: an edited covalent radius may be 0, while an edited van der Waals
    // radius starts at 0.01.
    if (CovalentEdit->ReadFloat(covalent, HWindow, " Wrong Atom Radius ", 0.0f, 10.0f) ||
        VanDerWaalsEdit->ReadFloat(vanDerWaals, HWindow, " Wrong VdW  Radius  ", 0.01f, 10.0f))
        return FALSE;
    // The flag is set only when ResetData returns 0. ChemistryInfo::putFile leaves out elements
    // whose RadiusChanged is 0, so the flag decides whether the new radii reach the settings file.
    if (ChemistryInfo::ResetData(SelectedElement, covalent, vanDerWaals) == 0)
        RadiusChanged[SelectedElement] = 1;
    return TRUE;
}

void MChemistryOptionDialog::HandleHelpButton(TMessage&) {
    WinHelp(HWindow, kHelpFile, HELP_CONTEXT, 402L);
}
