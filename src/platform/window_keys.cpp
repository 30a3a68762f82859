// Keys: accelerators of the top-level window the key is pressed in, and the
// other keys as WM_KEYDOWN to that window.

#include "platform/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/menu_p.h"
#include "platform/window_p.h"
#include "platform/window_system_p.h"

namespace windowing {

namespace {

WORD virtualKey(int key, Qt::KeyboardModifiers modifiers) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<WORD>(key); // same codes
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return (modifiers & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return (modifiers & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    default:
        return 0;
    }
}

// The top-level window of ours the key is pressed in, or nullptr. Keys
// belong to it only while no modal window is up: a message box or the file
// dialog is a window of its own, even when its parent widget is the main
// frame.
Element* keyWindow(QObject* receiver) {
    if (!receiver->isWidgetType())
        return nullptr;
    QWidget* top = static_cast<QWidget*>(receiver)->window();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != top)
        return nullptr;
    auto it = windowSystem().widgets.find(top);
    if (it == windowSystem().widgets.end())
        return nullptr;
    Element* e = findElement(reinterpret_cast<HWND>(it.value()));
    return e && e->frame == top ? e : nullptr;
}

} // namespace

bool translateKey(QObject* receiver, QKeyEvent* event) {
    Element* e = keyWindow(receiver);
    if (!e)
        return false;
    WORD key = virtualKey(event->key(), event->modifiers());
    if (!key)
        return false;
    if (!e->accel)
        return deliverKey(receiver, *e, key, event->modifiers());
    BYTE modifiers = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        modifiers |= FSHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        modifiers |= FCONTROL;
    if (event->modifiers() & Qt::AltModifier)
        modifiers |= FALT;
    if (TranslateAcceleratorKey(e->handle, e->accel, key, modifiers) != FALSE)
        return true;
    return deliverKey(receiver, *e, key, event->modifiers());
}

bool deliverKey(QObject* receiver, Element& e, WORD key, Qt::KeyboardModifiers modifiers) {
    // Alt with a key belongs to the menu bar, and so do the keys it gets
    // while it has the focus (it is no widget of a window); the windows of
    // dialogs handle their own keys.
    if (e.attached || (modifiers & Qt::AltModifier) ||
        !windowSystem().widgets.contains(static_cast<const QWidget*>(receiver)))
        return false;
    WidgetEventScope scope;
    deliver(e.handle, WM_KEYDOWN, key, 1);
    return true;
}

} // namespace windowing

using namespace windowing;

void SetWindowAccelerators(HWND h, HACCEL table) {
    if (Element* e = findElement(h))
        e->accel = table;
}
