// The widgets behind a window: the client area, which shows the backing image
// and turns mouse input into messages (to the window holding the capture, if
// any), and the frame around it.

#include "platform/window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QColor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include "platform/gdi_p.h"
#include "platform/window_p.h"
#include "platform/window_system_p.h"

namespace windowing {

namespace {

LPARAM packPoint(int x, int y) {
    return MAKELONG(static_cast<WORD>(static_cast<std::int16_t>(x)),
                    static_cast<WORD>(static_cast<std::int16_t>(y)));
}

// The client area: shows the backing image and turns mouse input into messages.
class ClientArea : public QWidget {
public:
    ClientArea(HWND h, QWidget* parent) : QWidget(parent), handle_(h) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        Element* e = findElement(handle_);
        if (!e)
            return;
        QPainter painter(this);
        // Only while a resize waits for the image can the widget be larger.
        if (!e->image.rect().contains(event->rect()))
            painter.fillRect(event->rect(), QColor::fromRgb(e->background));
        painter.drawImage(event->rect().topLeft(), e->image, event->rect());
        // Magnified, the icons are drawn from their shapes.
        if (devicePixelRatioF() != 1.0)
            drawSharpIcons(painter, e->image, event->rect(), devicePixelRatioF());
    }
    void mousePressEvent(QMouseEvent* event) override { sendMouse(event, Press::Down); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { sendMouse(event, Press::Double); }
    void mouseReleaseEvent(QMouseEvent* event) override { sendMouse(event, Press::Up); }
    void wheelEvent(QWheelEvent* event) override {
        WidgetEventScope scope;
        const int turn = std::clamp(event->angleDelta().y(), -32768, 32767);
        if (turn == 0)
            return;
        HWND target = targetWindow();
        QPoint local = event->position().toPoint();
        if (target != handle_)
            if (Element* t = findElement(target); t && t->client)
                local = t->client->mapFromGlobal(mapToGlobal(local));
        deliver(target, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::int16_t>(turn)),
                packPoint(local.x(), local.y()));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        WidgetEventScope scope;
        HWND target = targetWindow();
        QPoint p = clientPosition(target, event);
        deliver(target, WM_MOUSEMOVE, keyState(event), packPoint(p.x(), p.y()));
    }

private:
    // The capturing window, if any, else this one.
    HWND targetWindow() const {
        HWND capture = windowSystem().capture;
        return findElement(capture) ? capture : handle_;
    }
    QPoint clientPosition(HWND target, QMouseEvent* event) const {
        QPoint local = event->position().toPoint();
        if (target == handle_)
            return local;
        Element* t = findElement(target);
        if (!t || !t->client)
            return local;
        return t->client->mapFromGlobal(mapToGlobal(local));
    }
    static WPARAM buttonState(Qt::MouseButtons buttons) {
        WPARAM state = 0;
        if (buttons & Qt::LeftButton)
            state |= MK_LBUTTON;
        if (buttons & Qt::RightButton)
            state |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton)
            state |= MK_MBUTTON;
        return state;
    }
    static WPARAM modifierState(Qt::KeyboardModifiers modifiers) {
        WPARAM state = 0;
        if (modifiers & Qt::ShiftModifier)
            state |= MK_SHIFT;
        if (modifiers & Qt::ControlModifier)
            state |= MK_CONTROL;
        return state;
    }
    static WPARAM keyState(QMouseEvent* event) {
        return buttonState(event->buttons()) | modifierState(event->modifiers());
    }
    enum class Press { Down, Up, Double };
    void sendMouse(QMouseEvent* event, Press press) {
        WidgetEventScope scope;
        HWND target = targetWindow();
        // Messages of the left, right and middle button, by press.
        static const UINT kMessages[3][3] = {
            {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
            {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
            {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
        };
        int button;
        switch (event->button()) {
        case Qt::LeftButton:
            button = 0;
            break;
        case Qt::RightButton:
            button = 1;
            break;
        case Qt::MiddleButton:
            button = 2;
            break;
        default:
            return;
        }
        const Element* t = findElement(target);
        if (press == Press::Double && !(t && t->doubleClicks))
            press = Press::Down;
        const UINT message = kMessages[button][static_cast<int>(press)];
        QPoint p = clientPosition(target, event);
        deliver(target, message, keyState(event), packPoint(p.x(), p.y()));
    }

    HWND handle_;
};

// The outer widget: a top-level window with its menu bar above the client
// area, or the one-pixel black frame of a bordered child.
class FrameBox : public QWidget {
public:
    FrameBox(HWND h, QWidget* parent, bool top) : QWidget(parent), handle_(h), topLevel_(top) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (topLevel_)
            return;
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    void resizeEvent(QResizeEvent*) override {
        Element* e = findElement(handle_);
        if (!e)
            return;
        WidgetEventScope scope;
        if (topLevel_)
            layoutTopLevel(*e);
        else if (e->client)
            e->client->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2));
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        WidgetEventScope scope;
        if (findElement(handle_))
            SendMessage(handle_, WM_CLOSE, 0, 0);
    }
    // Files are only read: a drop is taken as a copy, whatever the source
    // proposes (a Move would let a file manager delete the file), and
    // refused when the source offers no copy.
    void dragEnterEvent(QDragEnterEvent* event) override { takeAsCopy(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { takeAsCopy(event); }
    void dropEvent(QDropEvent* event) override {
        if (!takeAsCopy(event))
            return;
        WidgetEventScope scope;
        if (!findElement(handle_) || !dropFiles(handle_, event->mimeData()))
            event->ignore();
    }
    static bool takeAsCopy(QDropEvent* event) {
        if (!(event->possibleActions() & Qt::CopyAction) || !dragHoldsFiles(event->mimeData())) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

private:
    HWND handle_;
    bool topLevel_;
};

} // namespace

QWidget* newClientArea(HWND h, QWidget* parent) {
    return new ClientArea(h, parent);
}

QWidget* newFrameBox(HWND h, QWidget* parent, bool topLevel) {
    return new FrameBox(h, parent, topLevel);
}

} // namespace windowing

using namespace windowing;

HWND SetCapture(HWND h) {
    WindowSystem& s = windowSystem();
    HWND previous = findElement(s.capture) ? s.capture : nullptr;
    if (findElement(h))
        s.capture = h;
    return previous;
}

BOOL ReleaseCapture() {
    windowSystem().capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    HWND capture = windowSystem().capture;
    return findElement(capture) ? capture : nullptr;
}
