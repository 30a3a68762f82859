// Keys: accelerators of the top-level window the key is pressed in.

#include "platform/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/menu_p.h"
#include "platform/window_p.h"
#include "platform/window_system_p.h"

namespace windowing {

namespace {

WORD VirtualKey(int key) {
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
    default:
        return 0;
    }
}

} // namespace

bool TranslateKey(QObject* receiver, QKeyEvent* event) {
    if (!receiver->isWidgetType())
        return false;
    // Accelerators belong to the top-level window the key is pressed in, and
    // only while no modal window is up: a message box or the file dialog is
    // a window of its own, even when its parent widget is the main frame.
    QWidget* top = static_cast<QWidget*>(receiver)->window();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != top)
        return false;
    auto it = System().widgets.find(top);
    if (it == System().widgets.end())
        return false;
    Element* e = Find(reinterpret_cast<HWND>(it.value()));
    if (!e || e->frame != top || !e->accel)
        return false;
    WORD key = VirtualKey(event->key());
    if (!key)
        return false;
    BYTE modifiers = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        modifiers |= FSHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        modifiers |= FCONTROL;
    if (event->modifiers() & Qt::AltModifier)
        modifiers |= FALT;
    return TranslateAcceleratorKey(e->handle, e->accel, key, modifiers) != FALSE;
}

} // namespace windowing

using namespace windowing;

void SetWindowAccelerators(HWND h, HACCEL table) {
    if (Element* e = Find(h))
        e->accel = table;
}
