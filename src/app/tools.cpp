/*
 * Shows a column of icon buttons and turns mouse presses on them into messages to the parent
 * window. A press on a shown button records which button and which mouse key hold it, inverts its
 * cell, posts the first step and captures the mouse. Timer ticks then post further steps until the
 * same mouse key is released, which posts the release and clears the state. PostToolsMessage
 * builds its message from that shared state alone, so the fields must be set before it is called.
 */
#include "app/tools.h"

#include "app/kelvane.h"
#include "platform/icon.h"
#include "platform/msgbox.h"

namespace {

constexpr int kCell = 32;         // a button is a kCell x kCell square
// Must change together with kCell, as 2^5 = 32. A click at y = 70 gives 70 >> 5 = 2, the third
// button.
constexpr int kCellShift = 5;     // pixel / kCell as a shift
constexpr UINT kTimerPeriod = 50; // milliseconds between steps of a held button

const char* const kIconNames[4] = {"X", "Y", "Z", "OMEGA"};

RECT cellRect(int row) {
    return RECT{0, kCell * row, kCell, kCell * row + kCell};
}

} // namespace

MTools::MTools(TWindowsObject* parent) : TWindow(parent, nullptr) {
    Attr.Style = WS_CHILD | WS_VISIBLE;
    for (int i = 0; i < 4; ++i)
        Icons[i] = LoadIcon(nullptr, kIconNames[i]);
    Pressed = 0;
    CurrentButton = -1;
    ButtonCount = 3;
    OnMessage(WM_TIMER, &MTools::WMTimer);
    OnMessage(WM_LBUTTONDOWN, &MTools::WMLButtonDown);
    OnMessage(WM_RBUTTONDOWN, &MTools::WMRButtonDown);
    OnMessage(WM_LBUTTONUP, &MTools::WMLButtonUp);
    OnMessage(WM_RBUTTONUP, &MTools::WMRButtonUp);
}

MTools::~MTools() {
    for (HICON& icon : Icons) {
        if (icon)
            DestroyIcon(icon);
        icon = nullptr;
    }
    if (HWindow)
        KillTimer(HWindow, 0);
}

void MTools::SetupWindow() {
    TWindow::SetupWindow();
    // The timer runs for the window's whole life, not per press; WMTimer drops the ticks that come
    // while nothing is held. Without it a press still posts its first step and its release.
    TimerId = static_cast<uint16_t>(SetTimer(HWindow, 0, kTimerPeriod, nullptr));
    if (TimerId == 0)
        MessageBox(HWindow, "Timer error\n Animation will not work\n", "Error", MB_OK);
}

void MTools::Paint(HDC dc, PAINTSTRUCT&) {
    // Icons has four entries, so the count is clamped to 0 to 4 before it is used as a loop bound.
    const int shown = ButtonCount < 0 ? 0 : (ButtonCount > 4 ? 4 : ButtonCount);
    for (int i = 0; i < shown; ++i)
        if (Icons[i])
            DrawIcon(dc, 0, kCell * i, Icons[i]);
    // Below the shown buttons the palette is background: a button hidden
    // since the last paint must go.
    RECT rc;
    // WHITENESS needs no source, hence the null source DC. With three buttons the white strip
    // starts at y = 96.
    if (GetClientRect(HWindow, &rc) && rc.bottom > kCell * shown)
        BitBlt(dc, 0, kCell * shown, rc.right, rc.bottom - kCell * shown, nullptr, 0, 0, WHITENESS);
}

void MTools::WMTimer(TMessage&) {
    if (Pressed == 1)
        PostToolsMessage(0);
}

void MTools::WMLButtonDown(TMessage& msg) {
    ButtonDown(msg, 0);
}

void MTools::WMRButtonDown(TMessage& msg) {
    ButtonDown(msg, 1);
}

void MTools::WMLButtonUp(TMessage&) {
    ButtonUp(0);
}

void MTools::WMRButtonUp(TMessage&) {
    ButtonUp(1);
}

void MTools::ButtonDown(TMessage& msg, int mouseButton) {
    // A second mouse key pressed during a hold is ignored, so MouseButton and CurrentButton keep
    // describing the first press until its release.
    if (Pressed == 1)
        return;
    // The words are unsigned: a coordinate of -1 reads as 65535, which gives column 2047 and is
    // refused below.
    const WORD x = msg.LP.Lo;
    const WORD y = msg.LP.Hi;
    const int column = x >> kCellShift;
    const int row = y >> kCellShift;
    if (column != 0 || row >= ButtonCount)
        return;
    Pressed = 1;
    MouseButton = static_cast<int16_t>(mouseButton);
    HDC dc = GetDC(HWindow);
    const RECT cell = cellRect(row);
    InvertRect(dc, &cell);
    ReleaseDC(HWindow, dc);
    // Set before the post, which reads it. The first step goes out at once instead of waiting for
    // the next tick.
    CurrentButton = static_cast<int16_t>(row);
    PostToolsMessage(0);
    // With the capture, a release outside the palette still arrives here and ends the hold.
    SetCapture(HWindow);
}

void MTools::ButtonUp(int mouseButton) {
    // A release counts only for the mouse key that began the hold; one whose press hit no button
    // finds Pressed at 0.
    if (Pressed != 1 || mouseButton != MouseButton)
        return;
    Pressed = 0;
    HDC dc = GetDC(HWindow);
    const RECT cell = cellRect(CurrentButton);
    // Inverting the same cell a second time restores its pixels.
    InvertRect(dc, &cell);
    ReleaseDC(HWindow, dc);
    ReleaseCapture();
    // Pressed is already 0, which makes this the release message, while CurrentButton must still
    // name the held button. It is cleared only afterwards.
    PostToolsMessage(0);
    CurrentButton = -1;
}

void MTools::PostToolsMessage(int) {
    // As an unsigned word -1 becomes 65535, which matches neither branch, so nothing is posted
    // when no button is held.
    const auto button = static_cast<uint16_t>(CurrentButton);
    HWND parent = GetParent(HWindow);
    if (button <= 2) {
        // Button 2 held with the right key gives 2 * 256 + 1024 + 1 = 1537, and its release 513.
        PostMessage(parent, WM_ROTATE,
                    static_cast<WPARAM>(button * 256 + Pressed * 1024 + MouseButton), 0);
    } else if (button == 3) {
        PostMessage(parent, WM_VIBRATE, static_cast<WPARAM>(Pressed * 256 + MouseButton), 0);
    }
}
