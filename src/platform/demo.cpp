// A small program on the platform layer: a window that paints a filled
// circle, a thick line, a text and an icon, a bordered child pane, a menu with
// an accelerator and a timer. Run it to see the layer at work.

#include <cstring>

#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/window.h"

namespace {

constexpr UINT CM_MARK = 101;

// clang-format off
const char* const kDemoIcon[] = {
    "32 32 4 1",
    "  c None",
    "w c #FFFFFF",
    "g c #00A000",
    "b c #0000C0",
    "                                ",
    "           bbbbbbbbbb           ",
    "        bbbbwwwwwwwwbbbb        ",
    "       bbbwwwwwwwwwwwwbbb       ",
    "      bbwwwwwwwwwwwwwwwwbb      ",
    "     bbwwwwwwwwwwwwwwwwwwbb     ",
    "    bbwwwwwwwwwwwwwwwwwwwwbb    ",
    "   bbwwwwwwwwwwwwwwwwwwwwwwbb   ",
    "  bbwwwwwwwwwwwwwwwwwwwwwwwwbb  ",
    "  bbwwwwwwwwwwwwwwwwwwwwwwwwbb  ",
    "  bwwwwwwwwwwwggggwwwwwwwwwwwb  ",
    " bbwwwwwwwwwggggggggwwwwwwwwwbb ",
    " bwwwwwwwwwggggggggggwwwwwwwwwb ",
    " bwwwwwwwwwggggggggggwwwwwwwwwb ",
    " bwwwwwwwwggggggggggggwwwwwwwwb ",
    " bwwwwwwwwggggggggggggwwwwwwwwb ",
    " bwwwwwwwwggggggggggggwwwwwwwwb ",
    " bwwwwwwwwggggggggggggwwwwwwwwb ",
    " bwwwwwwwwwggggggggggwwwwwwwwwb ",
    " bwwwwwwwwwggggggggggwwwwwwwwwb ",
    " bbwwwwwwwwwggggggggwwwwwwwwwbb ",
    "  bwwwwwwwwwwwggggwwwwwwwwwwwb  ",
    "  bbwwwwwwwwwwwwwwwwwwwwwwwwbb  ",
    "  bbwwwwwwwwwwwwwwwwwwwwwwwwbb  ",
    "   bbwwwwwwwwwwwwwwwwwwwwwwbb   ",
    "    bbwwwwwwwwwwwwwwwwwwwwbb    ",
    "     bbwwwwwwwwwwwwwwwwwwbb     ",
    "      bbwwwwwwwwwwwwwwwwbb      ",
    "       bbbwwwwwwwwwwwwbbb       ",
    "        bbbbwwwwwwwwbbbb        ",
    "           bbbbbbbbbb           ",
    "                                "};

// clang-format on

void RegisterDemoResources() {
    // The ids tie the menu to the window: CM_MARK is answered by CMMark, which also switches item
    // 102. Item 102 starts grayed because Marked starts false. The "Ctrl+M" after the tab is only
    // label text; the key itself comes from DEMO_KEYS.
    RegisterMenu(
        "DEMO_MENU",
        MenuTemplate{{
            {"&File", {{"E&xit", CM_EXIT}}},
            {"&View", {{"&Mark\tCtrl+M", CM_MARK}, MenuSeparator(), {"&Grayed", 102, MF_GRAYED}}},
        }});
    // M is the 13th letter, so Ctrl+M gives character 13. It sends CM_MARK, the same command as
    // the menu item.
    RegisterAccelerators("DEMO_KEYS", AcceleratorTable{{{13, 0, CM_MARK}}}); // ^M
    RegisterIcon("DEMO_ICON", kDemoIcon);
}

// A bordered child that fills itself light grey and draws a small circle.
class DemoPane : public TWindow {
public:
    explicit DemoPane(TWindowsObject* parent) : TWindow(parent, nullptr) {
        Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    }
    void Paint(HDC dc, PAINTSTRUCT&) override {
        RECT rc;
        GetClientRect(HWindow, &rc);
        // WHITENESS reads no source, hence the null source context. It covers the whole client
        // area, so it must come before the circle.
        BitBlt(dc, 0, 0, rc.right, rc.bottom, nullptr, 0, 0, WHITENESS);
        HBRUSH brush = CreateSolidBrush(RGB(255, 200, 0));
        HBRUSH oldBrush = SelectObject(dc, brush);
        // The client rectangle starts at 0, so right and bottom are its width and height. A 200 by
        // 100 pane gets a circle from (80, 30) to (120, 70).
        Ellipse(dc, rc.right / 2 - 20, rc.bottom / 2 - 20, rc.right / 2 + 20, rc.bottom / 2 + 20);
        // A brush must not be deleted while a device context still holds it, so the old one goes
        // back first.
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
};

// Marked is the state that ties the window together: CMMark flips it and brings the menu into
// line, and Paint picks the line colour and the text from it.
class DemoWindow : public TWindow {
public:
    DemoWindow() : TWindow(nullptr, "Kelvane platform demo") {
        AssignMenu("DEMO_MENU");
        Pane = new DemoPane(this);
        // Loaded here so that the handle is ready when GetWindowClass and Paint use it; the
        // destructor gives it back.
        Icon = LoadIcon(nullptr, "DEMO_ICON");
        OnMessage(WM_SIZE, &DemoWindow::WMSize);
        OnCommand(CM_MARK, &DemoWindow::CMMark);
    }
    ~DemoWindow() override { DestroyIcon(Icon); }

    void GetWindowClass(WNDCLASS& wc) override {
        // The base class fills the whole structure first; setting the icon before this call could
        // be undone by it.
        TWindow::GetWindowClass(wc);
        wc.hIcon = Icon;
    }

    void Paint(HDC dc, PAINTSTRUCT&) override {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
        HBRUSH brush = CreateSolidBrush(PALETTEINDEX(8)); // oxygen
        HPEN oldPen = SelectObject(dc, pen);
        HBRUSH oldBrush = SelectObject(dc, brush);
        Ellipse(dc, 30, 30, 190, 190);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);

        HPEN thick = CreatePen(PS_SOLID, 12, Marked ? RGB(0, 160, 0) : PALETTEINDEX(7));
        // This replaces the first pen, but oldPen still holds the context's original one, so a
        // single restore below releases both pens for deletion.
        SelectObject(dc, thick);
        MoveTo(dc, 210, 50);
        LineTo(dc, 380, 200);
        SelectObject(dc, oldPen);
        DeleteObject(thick);
        DeleteObject(pen);

        SetBkMode(dc, TRANSPARENT);
        // With TA_BOTTOM the y passed to TextOut is the lower edge of the text, so the text stands
        // above 240 and clear of the icon at 260.
        SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
        const char* text = Marked ? "Marked (Ctrl+M)" : "Kelvane platform layer";
        TextOut(dc, 30, 240, text, static_cast<int>(std::strlen(text)));
        DrawIcon(dc, 30, 260, Icon);
    }

    void WMSize(TMessage& msg) {
        // The pane fills the right third of the client area.
        int w = msg.LP.Lo, h = msg.LP.Hi;
        // Subtracting w / 3 from w, rather than using 2 * w / 3, makes the pane end exactly at the
        // right edge: for w = 400 it starts at 267 and is 133 wide.
        MoveWindow(Pane->HWindow, w - w / 3, 0, w / 3, h, FALSE);
    }

    void CMMark(TMessage&) {
        Marked = !Marked;
        CheckMenuItem(GetMenu(HWindow), CM_MARK, Marked ? MF_CHECKED : MF_UNCHECKED);
        EnableMenuItem(GetMenu(HWindow), 102, Marked ? MF_ENABLED : MF_GRAYED);
        // Nothing is drawn here; the invalidated window is painted again and Paint then sees the
        // new Marked.
        InvalidateRect(HWindow, nullptr, TRUE);
    }

private:
    DemoPane* Pane;
    HICON Icon;
    bool Marked = false;
};

class DemoApp : public TApplication {
public:
    using TApplication::TApplication;
    void InitMainWindow() override { MainWindow = new DemoWindow(); }
};

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine, int cmdShow) {
    // The menu, keys and icon are looked up by name later, so they must be registered before the
    // accelerators are loaded and the window is made.
    RegisterDemoResources();
    DemoApp app("Kelvane demo", instance, prevInstance, cmdLine, cmdShow);
    app.HAccTable = LoadAccelerators(instance, "DEMO_KEYS");
    app.Run();
    return app.Status;
}
