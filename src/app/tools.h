#pragma once

// The rotation palette: a column of 32 x 32 icon buttons at the right edge of
// the main window. A held button posts one step message to the parent at
// once and one per 50 ms timer tick, and one release message at the end:
//   WM_ROTATE  word = CurrentButton * 256 + Pressed * 1024 + MouseButton
//   WM_VIBRATE word = Pressed * 256 + MouseButton

#include <cstdint>

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"

class MTools : public TWindow {
public:
    explicit MTools(TWindowsObject* parent);
    ~MTools() override;

    int16_t Pressed = 0;        // 1 while a button is held
    int16_t CurrentButton = -1; // the held button 0 to 3, -1 for none
    int16_t MouseButton = 0;    // 0 left, 1 right
    int16_t ButtonCount = 3;    // buttons shown and accepted: 3, or 4 with modes
    HICON Icons[4] = {nullptr, nullptr, nullptr, nullptr}; // "X", "Y", "Z", "OMEGA"
    uint16_t TimerId = 0;                                  // 0: the timer could not start

    // Starts the 50 ms timer; says so once when it cannot.
    void SetupWindow() override;
    // Draws the shown buttons from the top.
    void Paint(HDC dc, PAINTSTRUCT& ps) override;

    void WMTimer(TMessage& msg);
    void WMLButtonDown(TMessage& msg);
    void WMRButtonDown(TMessage& msg);
    void WMLButtonUp(TMessage& msg);
    void WMRButtonUp(TMessage& msg);

    void ButtonDown(TMessage& msg, int mouseButton);
    void ButtonUp(int mouseButton);
    // Posts the message for the current state to the parent; nothing when
    // no button is held or released.
    void PostToolsMessage(int unused);
};
