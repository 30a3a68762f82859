// Window operations: placement and size, visibility, enabling, focus, the
// caption and the menu bar.

#include "platform/window.h"

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "platform/menu_p.h"
#include "platform/window_p.h"
#include "platform/window_system_p.h"

using namespace windowing;

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    Element* e = findElement(h);
    if (!e || !e->frame)
        return FALSE;
    width = std::max(0, width);
    height = std::max(0, height);
    if (e->topLevel) {
        e->frame->setGeometry(x, y, width, height);
        // Setting the geometry can run handlers that destroy the window, so the element is looked
        // up by its handle again before each further use.
        if (Element* again = findElement(h))
            layoutTopLevel(*again);
        if (Element* again = findElement(h))
            if (repaint)
                invalidateAll(*again, true);
        return TRUE;
    }
    e->frame->setGeometry(x, y, width, height);
    // The border is taken off both sides: a width of 100 with a border of 1 leaves a client width
    // of 98. A width of 1 would give -1 and is held at 0.
    QSize size(std::max(0, width - 2 * e->border), std::max(0, height - 2 * e->border));
    if (e->border && e->client)
        e->client->setGeometry(1, 1, size.width(), size.height());
    else if (e->attached && e->client && e->client != e->frame)
        e->client->resize(size);
    bool changed = resizeClient(*e, size);
    // A changed size already brings its own full repaint, so the request only matters when the
    // client size stayed the same.
    if (repaint && !changed)
        invalidateAll(*e, true);
    sendSize(h, false);
    return TRUE;
}

BOOL SetWindowPos(HWND h, HWND, int x, int y, int width, int height, UINT flags) {
    Element* e = findElement(h);
    if (!e || !e->frame)
        return FALSE;
    const QRect g = e->frame->geometry();
    if (flags & SWP_NOSIZE) {
        width = g.width();
        height = g.height();
    }
    // Only a top-level window with SWP_NOMOVE skips this branch. A child with SWP_NOMOVE goes
    // through MoveWindow with its present position, which leaves it in place but still handles
    // border, client area and WM_SIZE.
    if (!(flags & SWP_NOMOVE) || !e->topLevel) {
        if (flags & SWP_NOMOVE) {
            x = g.x();
            y = g.y();
        }
        return MoveWindow(h, x, y, width, height, TRUE);
    }
    // Only the size: the frame is never moved, so the windowing system keeps
    // choosing where it goes.
    e->frame->resize(std::max(0, width), std::max(0, height));
    if (Element* again = findElement(h)) {
        layoutTopLevel(*again);
        invalidateAll(*again, true);
    }
    return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (action != SPI_GETWORKAREA || !param || !screen)
        return FALSE;
    // QRect's right() and bottom() name the last pixel inside, while a RECT ends one past it: an
    // area 1920 wide from 0 has right() 1919 and gives 1920 here.
    const QRect area = screen->availableGeometry();
    *static_cast<RECT*>(param) = RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    return TRUE;
}

int GetSystemMetrics(int index) {
    const QStyle* style = QApplication::style();
    if (!style)
        return 0;
    switch (index) {
    case SM_CYCAPTION:
        return style->pixelMetric(QStyle::PM_TitleBarHeight);
    case SM_CXFRAME:
    case SM_CYFRAME:
        return style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    default:
        return 0;
    }
}

BOOL GetClientRect(HWND h, RECT* rect) {
    Element* e = findElement(h);
    if (!e || !rect)
        return FALSE;
    QSize size = clientSizeOf(*e);
    *rect = RECT{0, 0, size.width(), size.height()};
    return TRUE;
}

BOOL GetWindowRect(HWND h, RECT* rect) {
    Element* e = findElement(h);
    if (!e || !rect || !e->frame)
        return FALSE;
    QRect g = e->frame->geometry();
    // The geometry of a child is relative to its parent widget, so its corner is mapped to the
    // screen; that of a top-level frame is in screen coordinates already. The size is the frame's
    // in both cases.
    QPoint topLeft = e->frame->isWindow() ? g.topLeft() : e->frame->mapToGlobal(QPoint(0, 0));
    *rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + g.width(), topLeft.y() + g.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* point) {
    Element* e = findElement(h);
    if (!e || !e->client || !point)
        return FALSE;
    QPoint p = e->client->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND h, POINT* point) {
    Element* e = findElement(h);
    if (!e || !e->client || !point)
        return FALSE;
    QPoint p = e->client->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

HWND GetParent(HWND h) {
    Element* e = findElement(h);
    if (!e)
        return nullptr;
    // A child answers with its parent element. The owner's window is given only while its element
    // still exists, so a stale handle is not returned.
    if (e->parent)
        return e->parent;
    // A top-level window owned by another (a dialog): its owner.
    if (e->owner && e->owner->Parent && findElement(e->owner->Parent->HWindow))
        return e->owner->Parent->HWindow;
    return nullptr;
}

BOOL IsWindowVisible(HWND h) {
    Element* e = findElement(h);
    return e && e->frame && e->frame->isVisible() ? TRUE : FALSE;
}

BOOL ShowWindow(HWND h, int showCmd) {
    Element* e = findElement(h);
    if (!e || !e->frame)
        return FALSE;
    QPointer<QWidget> frame = e->frame;
    // Asks for the window's own state: a child that is not hidden itself counts as visible here
    // even under a hidden parent, where IsWindowVisible answers FALSE.
    BOOL wasVisible = frame->isHidden() ? FALSE : TRUE;
    if (!e->topLevel) {
        frame->setVisible(showCmd != SW_HIDE);
        return wasVisible;
    }
    switch (showCmd) {
    case SW_HIDE:
        frame->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        frame->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        frame->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        frame->showNormal();
        break;
    default:
        frame->show();
        break;
    }
    // Showing or hiding can run handlers too, so the element is looked up afresh before the
    // layout.
    if (Element* again = findElement(h))
        layoutTopLevel(*again);
    return wasVisible;
}

BOOL DestroyWindow(HWND h) {
    if (!findElement(h))
        return FALSE;
    destroyElement(h, true);
    return TRUE;
}

BOOL EnableWindow(HWND h, BOOL enable) {
    Element* e = findElement(h);
    if (!e || !e->frame)
        return FALSE;
    // This attribute is set only when the widget itself was disabled. IsWindowEnabled, in
    // contrast, also answers FALSE when a parent is disabled.
    BOOL wasDisabled = e->frame->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
    e->frame->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
    Element* e = findElement(h);
    return e && e->frame && e->frame->isEnabled() ? TRUE : FALSE;
}

HWND SetFocus(HWND h) {
    // Read before the focus moves. For an unknown window the focus stays where it is and its
    // present holder is still returned.
    HWND previous = GetFocus();
    if (Element* e = findElement(h))
        if (e->client)
            e->client->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    return WindowFromWidget(QApplication::focusWidget());
}

namespace {
// The caption's bytes as given, kept beside the shown text.
constexpr char kTitleBytes[] = "kelvaneTitleBytes";
} // namespace

void setFrameTitle(QWidget* frame, const char* text) {
    const QByteArray bytes(text ? text : "");
    // Bytes that are not valid in the local encoding would be lost in the QString, so frameTitle
    // reads them back from this property.
    frame->setProperty(kTitleBytes, bytes);
    // Qt reads "[*]" as the place of the modified mark and "[*][*]" as a
    // literal "[*]".
    QString shown = QString::fromLocal8Bit(bytes);
    shown.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    frame->setWindowTitle(shown);
}

QByteArray frameTitle(const QWidget* frame) {
    // A frame whose title was never set through setFrameTitle has no such property, and its shown
    // title is encoded instead.
    const QVariant bytes = frame->property(kTitleBytes);
    return bytes.isValid() ? bytes.toByteArray() : frame->windowTitle().toLocal8Bit();
}

BOOL SetWindowText(HWND h, const char* text) {
    Element* e = findElement(h);
    if (!e || !e->frame)
        return FALSE;
    setFrameTitle(e->frame, text);
    return TRUE;
}

int GetWindowText(HWND h, char* buffer, int size) {
    Element* e = findElement(h);
    if (!buffer || size <= 0)
        return 0;
    // Ended before the handle is checked, so the caller gets an empty string for an unknown window
    // too.
    buffer[0] = '\0';
    if (!e || !e->frame)
        return 0;
    const QByteArray text = frameTitle(e->frame);
    // Leaves room for the zero: with size 5 a caption "kelvane" gives "kelv" and returns 4. The
    // cut counts bytes and can split a multibyte character.
    int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

BOOL SetMenu(HWND h, HMENU menu) {
    Element* e = findElement(h);
    if (!e || !e->topLevel || e->attached || !e->frame)
        return FALSE;
    if (menu && !MenuBarWidget(menu))
        return FALSE;
    // Must come before the old menu is deleted below, or setting the same menu again would destroy
    // the one being set.
    if (menu == e->menu)
        return TRUE;
    // The window owns its menu: replacing it deletes the old one, whose handle is then no longer
    // valid. Both links between window and menu are cleared before the deletion.
    if (HMENU old = e->menu) {
        e->menu = nullptr;
        SetMenuOwner(old, nullptr);
        DeleteMenuObject(old);
    }
    if (menu) {
        // A menu belongs to one window at a time. Taken from another, it is cleared there and that
        // window is laid out again without the bar; otherwise two windows would hold, and later
        // delete, the same menu.
        if (HWND previousOwner = MenuOwner(menu))
            if (Element* p = findElement(previousOwner))
                if (p->menu == menu) {
                    p->menu = nullptr;
                    layoutTopLevel(*p);
                }
        QMenuBar* bar = MenuBarWidget(menu);
        bar->setParent(e->frame);
        // setParent hides a widget, so the bar has to be shown again.
        bar->show();
        SetMenuOwner(menu, h);
        e->menu = menu;
    }
    layoutTopLevel(*e);
    return TRUE;
}

HMENU GetMenu(HWND h) {
    Element* e = findElement(h);
    return e ? e->menu : nullptr;
}

BOOL DestroyMenu(HMENU menu) {
    if (!MenuBarWidget(menu))
        return FALSE;
    HWND owner = MenuOwner(menu);
    Element* e = findElement(owner);
    // A menu in use goes through SetMenu, which unlinks it, deletes it and lays the window out
    // again; one without a window is simply deleted.
    if (e && e->menu == menu)
        return SetMenu(owner, nullptr);
    DeleteMenuObject(menu);
    return TRUE;
}
