// Window objects: children, closing, dispatch by message and command number,
// and TWindow, which makes its element and widgets at Create.

#include "platform/window.h"

#include <algorithm>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QWidget>

#include "platform/gdi_p.h"
#include "platform/menu_p.h"
#include "platform/window_p.h"
#include "platform/window_system_p.h"

using namespace windowing;

namespace {

constexpr int kDefaultClientWidth = 640;
constexpr int kDefaultClientHeight = 480;

// A child window: its client area inside the parent's, in a one-pixel black
// frame when it has WS_BORDER.
void makeChildWidgets(Element& e, QWidget* host, const TWindowAttr& attr) {
    const HWND h = e.handle;
    e.border = (attr.Style & WS_BORDER) ? 1 : 0;
    QWidget* client = newClientArea(h, nullptr);
    if (e.border) {
        e.frame = newFrameBox(h, host, false);
        client->setParent(e.frame);
    } else {
        // Without a border the client area is its own frame, and both registrations below then
        // name the same widget.
        client->setParent(host);
        e.frame = client;
    }
    e.client = client;
    registerWidget(e.frame, h);
    registerWidget(e.client, h);
    // A default position or width becomes 0 for a child. Y is used as it stands.
    const int x = attr.X == CW_USEDEFAULT ? 0 : attr.X;
    const int w = attr.W == CW_USEDEFAULT ? 0 : std::max(0, attr.W);
    const int height = std::max(0, attr.H);
    e.frame->setGeometry(x, attr.Y, w, height);
    // The frame keeps one pixel on each side: a child of 100 by 50 gets a client area of 98 by 48
    // at (1, 1). The lower bound of 0 covers frames thinner than two pixels.
    if (e.border)
        client->setGeometry(1, 1, std::max(0, w - 2), std::max(0, height - 2));
    // Gives the element its backing image, in the same size as the client widget.
    resizeClient(e, QSize(std::max(0, w - 2 * e.border), std::max(0, height - 2 * e.border)));
}

// A top-level window with caption, icon and menu bar, of the size asked for
// (or the default client size); it is moved only when a position is given.
void makeTopLevelWidgets(Element& e, const TWindowAttr& attr, const WNDCLASS& wc,
                         const std::string& title, const std::string& menuName) {
    const HWND h = e.handle;
    QWidget* frame = newFrameBox(h, nullptr, true);
    e.frame = frame;
    e.client = newClientArea(h, frame);
    // Registered before the menu is set, so lookups from the widgets already lead to h.
    registerWidget(e.frame, h);
    registerWidget(e.client, h);
    setFrameTitle(frame, title.c_str());
    if (wc.hIcon) {
        QImage icon = IconImage(wc.hIcon);
        if (!icon.isNull())
            frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    if (!menuName.empty()) {
        if (HMENU menu = LoadMenu(nullptr, menuName.c_str()))
            SetMenu(h, menu);
    }
    int menuHeight = 0;
    if (QMenuBar* bar = MenuBarWidget(e.menu))
        menuHeight = bar->sizeHint().height();
    int w = attr.W == CW_USEDEFAULT ? kDefaultClientWidth : std::max(0, attr.W);
    // The default width also selects the default height, and attr.H is then ignored. With a menu
    // bar 22 high the frame becomes 640 by 502, which leaves 640 by 480 for the client area. A
    // size that was asked for includes the menu bar: 300 by 200 leaves 300 by 178.
    int height = attr.W == CW_USEDEFAULT ? kDefaultClientHeight + menuHeight : std::max(0, attr.H);
    frame->resize(w, height);
    if (attr.X != CW_USEDEFAULT)
        frame->move(attr.X, attr.Y);
    // Called directly, so the client area and its image have their size before SetupWindow runs,
    // without waiting for a resize event.
    layoutTopLevel(e);
}

} // namespace

TWindowsObject::TWindowsObject(TWindowsObject* parent, const char* title)
    : Parent(parent), Title(title ? title : "") {
    if (Parent)
        Parent->ChildList.push_back(this);
}

TWindowsObject::~TWindowsObject() {
    // Comes before MainWindow is cleared below, because destroyElement compares the owner with
    // MainWindow to decide whether the event loop ends.
    if (HWindow)
        destroyElement(HWindow, true);
    // The list shrinks by one with each delete, since a child's destructor removes it from
    // Parent's ChildList. Children must therefore be allocated with new.
    while (!ChildList.empty())
        delete ChildList.back(); // each child leaves the list
    if (Parent) {
        auto& list = Parent->ChildList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    WindowSystem& s = windowSystem();
    if (s.application && s.application->MainWindow == this)
        s.application->MainWindow = nullptr;
}

TApplication* TWindowsObject::GetApplication() const {
    if (TApplication* app = currentApplication())
        return app;
    // Windows made without an application object (tests) still run dialogs
    // through this stand-in, which never becomes the current application.
    static TApplication fallback("", nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    if (currentApplication() == &fallback)
        currentApplication() = nullptr;
    return &fallback;
}

BOOL TWindowsObject::Create() {
    // Makes nothing at this level and reports whether an element is already there.
    return HWindow ? TRUE : FALSE;
}

int TWindowsObject::Execute() {
    return -1;
}

void TWindowsObject::SetupWindow() {
    // A copy, because a child's Create may run code that adds to ChildList, which would upset the
    // iteration.
    std::vector<TWindowsObject*> children = ChildList;
    for (TWindowsObject* child : children)
        if (child->IsAutoCreate() && !child->HWindow)
            child->Create();
}

BOOL TWindowsObject::CanClose() {
    // The first child that refuses ends the search, and the children after it are not asked.
    for (TWindowsObject* child : ChildList)
        if (!child->CanClose())
            return FALSE;
    return TRUE;
}

void TWindowsObject::CloseWindow() {
    TApplication* app = currentApplication();
    // For the main window the application is asked in place of the window.
    BOOL ok = (app && app->MainWindow == this) ? app->CanClose() : CanClose();
    if (ok)
        ShutDownWindow();
}

// The element goes first, while the object is still whole; the destructor then finds HWindow null
// and skips that step. The object must come from new, and callers must not touch it afterwards.
void TWindowsObject::ShutDownWindow() {
    Destroy();
    delete this;
}

void TWindowsObject::Destroy() {
    if (HWindow)
        destroyElement(HWindow, true);
}

void TWindowsObject::Paint(HDC, PAINTSTRUCT&) {}

void TWindowsObject::GetWindowClass(WNDCLASS& wc) {
    wc = WNDCLASS();
}

void TWindowsObject::Show(int showCmd) {
    ShowWindow(HWindow, showCmd);
}

void TWindowsObject::Dispatch(TMessage& msg) {
    if (msg.Message == WM_COMMAND) {
        // A command is tried three ways: by its number, then as a plain WM_COMMAND handler, and
        // last by DefCommandProc. A command number with no entry thus still reaches a general
        // WM_COMMAND handler if one is registered.
        auto it = CommandResponses.find(msg.WParam);
        if (it != CommandResponses.end()) {
            // Copied out of the map first, since the handler may delete this object and the map
            // with it. For the same reason nothing here touches a member after the call.
            Response fn = it->second;
            (this->*fn)(msg);
            return;
        }
        if (MessageResponses.find(WM_COMMAND) == MessageResponses.end()) {
            DefCommandProc(msg);
            return;
        }
    }
    auto it = MessageResponses.find(msg.Message);
    if (it != MessageResponses.end()) {
        Response fn = it->second;
        (this->*fn)(msg);
        return;
    }
    DefWndProc(msg);
}

void TWindowsObject::DefWndProc(TMessage& msg) {
    switch (msg.Message) {
    case WM_CLOSE:
        CloseWindow(); // may delete this
        return;
    case WM_PAINT:
        // Paints at once, this window first and then its children, without waiting for the queued
        // request.
        UpdateWindow(HWindow);
        return;
    default:
        msg.Result = 0;
        return;
    }
}

void TWindowsObject::DefCommandProc(TMessage& msg) {
    TApplication* app = currentApplication();
    // CM_EXIT closes the window when it is the main one; elsewhere it has no effect.
    if (msg.WParam == CM_EXIT && app && app->MainWindow == this)
        CloseWindow(); // may delete this
}

TWindow::TWindow(TWindowsObject* parent, const char* title, TModule*)
    : TWindowsObject(parent, title) {
    if (parent) {
        Attr.Style = WS_CHILD | WS_VISIBLE;
        // A child starts empty at the parent's corner, so its creator must set Attr before Create
        // for it to show anything.
        Attr.X = Attr.Y = Attr.W = Attr.H = 0;
    } else {
        Attr.Style = WS_OVERLAPPEDWINDOW;
    }
}

void TWindow::Paint(HDC, PAINTSTRUCT&) {}

void TWindow::GetWindowClass(WNDCLASS& wc) {
    wc = WNDCLASS();
    wc.lpszClassName = "TWindow";
}

BOOL TWindow::AssignMenu(const char* menuName) {
    // Checked first, so an unknown name leaves the current menu and MenuName as they were.
    if (!FindMenuTemplate(menuName))
        return FALSE;
    MenuName = menuName;
    // Before Create the name is just kept, and makeTopLevelWidgets loads the menu later. On an
    // existing window it is swapped now; a menu that SetMenu turns down still belongs to us and is
    // destroyed.
    if (HWindow) {
        if (HMENU menu = LoadMenu(nullptr, MenuName.c_str()))
            if (!SetMenu(HWindow, menu))
                DestroyMenu(menu);
    }
    return TRUE;
}

BOOL TWindow::Create() {
    if (HWindow)
        return TRUE;
    // Widgets need a full QApplication, and messages need the dispatcher.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !theDispatcher())
        return FALSE;
    Element* parentElement = nullptr;
    // A window with a parent but WS_POPUP gets top-level widgets, yet its parent must already have
    // an element.
    bool child = Parent && !(Attr.Style & WS_POPUP);
    if (Parent) {
        parentElement = findElement(Parent->HWindow);
        if (!parentElement || (child && !parentElement->client))
            return FALSE;
    }
    WNDCLASS wc;
    GetWindowClass(wc);

    // An owned popup has no client-area parent.
    ElementPtr keep = addElement(this, child ? Parent->HWindow : nullptr);
    Element& e = *keep;
    HWND h = e.handle;
    e.background = colorRefToRgb(wc.crBackground);
    e.doubleClicks = (wc.style & CS_DBLCLKS) != 0;
    e.topLevel = !child;
    if (child)
        makeChildWidgets(e, parentElement->client, Attr);
    else
        makeTopLevelWidgets(e, Attr, wc, Title, MenuName);
    e.sizeSent = false;
    if (Attr.Style & WS_DISABLED)
        e.frame->setEnabled(false);

    SetupWindow();
    // Setup may have closed the window and deleted this object, so the check goes by the local
    // handle and touches no member.
    Element* setUp = findElement(h);
    if (!setUp)
        return FALSE; // destroyed during setup
    // sendSize skips elements that are not ready. Setting this after SetupWindow means the first
    // WM_SIZE finds the children already made.
    setUp->ready = true;
    sendSize(h, false);
    Element* after = findElement(h);
    if (!after)
        return FALSE;
    invalidateAll(*after, true);
    if (Attr.Style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return HWindow ? TRUE : FALSE;
}
