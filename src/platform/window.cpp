#include "platform/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/gdi_p.h"
#include "platform/menu_p.h"
#include "platform/window_p.h"

namespace {

constexpr int kMaxTimers = 32;
constexpr int kDefaultClientWidth = 640;
constexpr int kDefaultClientHeight = 480;

struct Timer {
    std::unique_ptr<QTimer> timer;
    std::uint64_t serial = 0;
    bool pending = false; // a WM_TIMER of this timer waits in the queue
    TIMERPROC proc = nullptr;
};

// What stands behind a window handle.
struct Element {
    HWND handle = nullptr;
    TWindowsObject* owner = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children; // in stacking order, bottom first
    QPointer<QWidget> frame;
    QPointer<QWidget> client;
    bool topLevel = false;
    bool attached = false; // widgets made elsewhere, no backing image
    int border = 0;
    QImage image; // client area, RGB32
    QSize clientSize;
    QRgb background = 0xFFFFFFFF;
    QRect invalid; // client coordinates
    bool eraseInvalid = false;
    bool paintScheduled = false;
    int painting = 0;
    bool resizePending = false; // a resize arrived during Paint
    bool ready = false;         // set up: size messages may go out
    bool sizeSent = false;
    QSize sentSize;
    std::map<UINT, Timer> timers;
    HMENU menu = nullptr;
    HACCEL accel = nullptr;
};

typedef std::shared_ptr<Element> ElementPtr;

class Dispatcher;

struct DcRecord {
    HWND window = nullptr;
    std::unique_ptr<QImage> image;
    bool writeBack = false;
};

struct WindowSystem {
    std::unordered_map<std::uintptr_t, ElementPtr> elements;
    std::uintptr_t nextHandle = 1;
    std::uint64_t nextTimerSerial = 1;
    QHash<const QWidget*, std::uintptr_t> widgets; // frame and client widgets
    HWND capture = nullptr;
    int pendingMessages = 0;
    int pendingPaints = 0;
    int activeTimers = 0;
    int widgetEventDepth = 0;
    QPointer<Dispatcher> dispatcher;
    TApplication* application = nullptr;
    TApplication* running = nullptr; // the application whose loop runs
    std::map<HDC, DcRecord> dcs;
};

WindowSystem& System() {
    static WindowSystem system;
    return system;
}

std::uintptr_t Key(HWND h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

Element* Find(HWND h) {
    if (!h)
        return nullptr;
    auto& elements = System().elements;
    auto it = elements.find(Key(h));
    return it == elements.end() ? nullptr : it->second.get();
}

QSize ClientSize(const Element& e) {
    if (e.attached)
        return e.client ? e.client->size() : QSize(0, 0);
    return e.clientSize.expandedTo(QSize(0, 0));
}

ElementPtr FindShared(HWND h) {
    if (!h)
        return nullptr;
    auto& elements = System().elements;
    auto it = elements.find(Key(h));
    return it == elements.end() ? nullptr : it->second;
}

// Widgets are deleted at once unless one of ours is inside an event handler
// (the widget being deleted may be the one handling it).
struct WidgetEventScope {
    WidgetEventScope() { ++System().widgetEventDepth; }
    ~WidgetEventScope() { --System().widgetEventDepth; }
    WidgetEventScope(const WidgetEventScope&) = delete;
    WidgetEventScope& operator=(const WidgetEventScope&) = delete;
};

void DisposeWidget(QWidget* widget, bool later) {
    if (!widget)
        return;
    widget->hide();
    if (later || System().widgetEventDepth > 0)
        widget->deleteLater();
    else
        delete widget;
}

LRESULT Deliver(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Element* e = Find(h);
    if (!e || !e->owner)
        return 0;
    TMessage msg(h, message, wParam, lParam);
    e->owner->Dispatch(msg); // may destroy e and the owner
    return msg.Result;
}

LPARAM PackPoint(int x, int y) {
    return MAKELONG(static_cast<WORD>(static_cast<std::int16_t>(x)),
                    static_cast<WORD>(static_cast<std::int16_t>(y)));
}

// ------------------------------------------------------------ events

QEvent::Type MessageEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
QEvent::Type PaintEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

struct MessageEvent : QEvent {
    MessageEvent(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(MessageEventType()), window(h), message(m), wParam(w), lParam(l) {}
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool timerTick = false;
    UINT timerId = 0;
    std::uint64_t timerSerial = 0;
};

struct PaintRequestEvent : QEvent {
    explicit PaintRequestEvent(HWND h) : QEvent(PaintEventType()), window(h) {}
    HWND window;
};

void PaintNow(HWND h);
void DeliverTimerTick(const MessageEvent& event);
bool TranslateKey(QObject* receiver, QKeyEvent* event);

// Receives the queued messages and paint requests and watches key presses
// for accelerators.
class Dispatcher : public QObject {
public:
    using QObject::QObject;

    bool event(QEvent* e) override {
        if (e->type() == MessageEventType()) {
            auto* m = static_cast<MessageEvent*>(e);
            --System().pendingMessages;
            if (m->timerTick)
                DeliverTimerTick(*m);
            else
                Deliver(m->window, m->message, m->wParam, m->lParam);
            return true;
        }
        if (e->type() == PaintEventType()) {
            auto* p = static_cast<PaintRequestEvent*>(e);
            --System().pendingPaints;
            if (Element* el = Find(p->window))
                el->paintScheduled = false;
            PaintNow(p->window);
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && TranslateKey(watched, static_cast<QKeyEvent*>(e)))
            return true;
        return QObject::eventFilter(watched, e);
    }
};

Dispatcher* TheDispatcher() {
    WindowSystem& s = System();
    if (!s.dispatcher) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        s.dispatcher = new Dispatcher(app);
        app->installEventFilter(s.dispatcher);
    }
    return s.dispatcher;
}

bool PostRecord(MessageEvent* event) {
    Dispatcher* d = TheDispatcher();
    if (!d) {
        delete event;
        return false;
    }
    ++System().pendingMessages;
    QCoreApplication::postEvent(d, event);
    return true;
}

// ------------------------------------------------------------ widgets

TApplication*& CurrentApplication() {
    return System().application;
}

// The client area: shows the backing image and turns mouse input into messages.
class ClientArea : public QWidget {
public:
    ClientArea(HWND h, QWidget* parent) : QWidget(parent), handle(h) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        Element* e = Find(handle);
        if (!e)
            return;
        QPainter painter(this);
        // Only while a resize waits for the image can the widget be larger.
        if (!e->image.rect().contains(event->rect()))
            painter.fillRect(event->rect(), QColor::fromRgb(e->background));
        painter.drawImage(event->rect().topLeft(), e->image, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override { Mouse(event, true); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Mouse(event, true); }
    void mouseReleaseEvent(QMouseEvent* event) override { Mouse(event, false); }
    void mouseMoveEvent(QMouseEvent* event) override {
        WidgetEventScope scope;
        HWND target = Target();
        QPoint p = Position(target, event);
        Deliver(target, WM_MOUSEMOVE, KeyState(event), PackPoint(p.x(), p.y()));
    }

private:
    // The capturing window, if any, else this one.
    HWND Target() const {
        HWND capture = System().capture;
        return Find(capture) ? capture : handle;
    }
    QPoint Position(HWND target, QMouseEvent* event) const {
        QPoint local = event->position().toPoint();
        if (target == handle)
            return local;
        Element* t = Find(target);
        if (!t || !t->client)
            return local;
        return t->client->mapFromGlobal(mapToGlobal(local));
    }
    static WPARAM KeyState(QMouseEvent* event) {
        WPARAM state = 0;
        Qt::MouseButtons buttons = event->buttons();
        if (buttons & Qt::LeftButton)
            state |= MK_LBUTTON;
        if (buttons & Qt::RightButton)
            state |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton)
            state |= MK_MBUTTON;
        if (event->modifiers() & Qt::ShiftModifier)
            state |= MK_SHIFT;
        if (event->modifiers() & Qt::ControlModifier)
            state |= MK_CONTROL;
        return state;
    }
    void Mouse(QMouseEvent* event, bool down) {
        UINT message;
        switch (event->button()) {
        case Qt::LeftButton:
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case Qt::RightButton:
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case Qt::MiddleButton:
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            return;
        }
        WidgetEventScope scope;
        HWND target = Target();
        QPoint p = Position(target, event);
        Deliver(target, message, KeyState(event), PackPoint(p.x(), p.y()));
    }

    HWND handle;
};

void LayoutTopLevel(Element& e);

// The outer widget: a top-level window with its menu bar above the client
// area, or the one-pixel black frame of a bordered child.
class FrameBox : public QWidget {
public:
    FrameBox(HWND h, QWidget* parent, bool top) : QWidget(parent), handle(h), topLevel(top) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (topLevel)
            return;
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    void resizeEvent(QResizeEvent*) override {
        Element* e = Find(handle);
        if (!e)
            return;
        WidgetEventScope scope;
        if (topLevel)
            LayoutTopLevel(*e);
        else if (e->client)
            e->client->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2));
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        WidgetEventScope scope;
        if (Find(handle))
            SendMessage(handle, WM_CLOSE, 0, 0);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (DragHoldsFiles(event->mimeData()))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        WidgetEventScope scope;
        if (Find(handle) && DropFiles(handle, event->mimeData()))
            event->acceptProposedAction();
    }

private:
    HWND handle;
    bool topLevel;
};

// ------------------------------------------------------------ painting

void SchedulePaint(Element& e) {
    if (e.paintScheduled)
        return;
    Dispatcher* d = TheDispatcher();
    if (!d)
        return;
    e.paintScheduled = true;
    ++System().pendingPaints;
    QCoreApplication::postEvent(d, new PaintRequestEvent(e.handle), Qt::LowEventPriority);
}

// Marks rect (client coordinates) of e and the same area of its children.
void Invalidate(Element& e, QRect rect, bool erase) {
    rect &= QRect(QPoint(0, 0), ClientSize(e));
    if (rect.isEmpty())
        return;
    if (!e.attached) {
        e.invalid |= rect;
        e.eraseInvalid = e.eraseInvalid || erase;
        SchedulePaint(e);
    } else if (e.client) {
        e.client->update(rect);
    }
    for (HWND child : e.children) {
        Element* c = Find(child);
        if (!c || !c->frame)
            continue;
        QPoint origin = c->frame->pos() + QPoint(c->border, c->border);
        Invalidate(*c, rect.translated(-origin), erase);
    }
}

void InvalidateAll(Element& e, bool erase) {
    Invalidate(e, QRect(QPoint(0, 0), ClientSize(e)), erase);
}

// Gives the backing image the client size; TRUE when the size changed. The
// old picture stays in place until the repaint the change asks for.
bool ResizeClient(Element& e, QSize size) {
    size = size.expandedTo(QSize(0, 0));
    if (size == e.clientSize && (e.attached || e.image.size() == size))
        return false;
    e.clientSize = size;
    if (e.attached)
        return true;
    if (e.painting > 0) {
        e.resizePending = true;
        return true;
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(e.background);
    if (!e.image.isNull() && !image.isNull()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, e.image);
    }
    e.image = image;
    InvalidateAll(e, true);
    return true;
}

void SendSize(HWND h, bool onlyIfChanged) {
    Element* e = Find(h);
    if (!e)
        return;
    if (!e->ready)
        return;
    QSize size = e->clientSize;
    if (onlyIfChanged && e->sizeSent && e->sentSize == size)
        return;
    e->sizeSent = true;
    e->sentSize = size;
    Deliver(h, WM_SIZE, SIZE_RESTORED,
            MAKELONG(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

void LayoutTopLevel(Element& e) {
    if (!e.frame || !e.client)
        return;
    QSize frameSize = e.frame->size();
    int menuHeight = 0;
    if (QMenuBar* bar = MenuBarWidget(e.menu)) {
        menuHeight = bar->sizeHint().height();
        bar->setGeometry(0, 0, frameSize.width(), menuHeight);
    }
    QSize size(frameSize.width(), std::max(0, frameSize.height() - menuHeight));
    e.client->setGeometry(0, menuHeight, size.width(), size.height());
    HWND h = e.handle;
    if (ResizeClient(e, size))
        SendSize(h, true);
}

void PaintNow(HWND h) {
    ElementPtr keep = FindShared(h); // the image lives until Paint returns
    if (!keep || keep->attached || !keep->owner)
        return;
    Element& e = *keep;
    QRect rect = e.invalid & e.image.rect();
    bool erase = e.eraseInvalid;
    e.invalid = QRect();
    e.eraseInvalid = false;
    if (rect.isEmpty())
        return;
    if (erase) {
        QPainter painter(&e.image);
        painter.fillRect(rect, QColor::fromRgb(e.background));
    }
    HDC dc = CreateImageSurface(&e.image, QPoint(), rect);
    PAINTSTRUCT ps;
    ps.hdc = dc;
    ps.fErase = erase ? TRUE : FALSE;
    ps.rcPaint = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    ++e.painting;
    e.owner->Paint(dc, ps);
    --e.painting;
    ReleaseImageSurface(dc);
    if (!Find(h))
        return;
    if (e.client)
        e.client->update(rect);
    if (e.resizePending) {
        e.resizePending = false;
        QSize size = e.clientSize;
        e.clientSize = QSize(-1, -1);
        ResizeClient(e, size);
    }
}

void UpdateTree(HWND h) {
    PaintNow(h);
    Element* e = Find(h);
    if (!e)
        return;
    std::vector<HWND> children = e->children;
    for (HWND child : children)
        UpdateTree(child);
}

// ------------------------------------------- what the screen shows

std::vector<Element*> VisibleChildren(const Element& e) {
    std::vector<Element*> result;
    for (HWND child : e.children) {
        Element* c = Find(child);
        if (c && c->frame && !c->frame->isHidden())
            result.push_back(c);
    }
    return result;
}

QImage ClientLook(const Element& e) {
    if (!e.attached)
        return e.image;
    if (!e.client)
        return QImage();
    return e.client->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Draws e's client area at origin of painter's device, children on top.
void Compose(const Element& e, QPainter& painter, QPoint origin, QRect clip) {
    clip &= QRect(origin, ClientSize(e));
    if (clip.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip);
    painter.drawImage(origin, ClientLook(e));
    painter.restore();
    if (e.attached)
        return; // the grab holds the children
    for (Element* c : VisibleChildren(e)) {
        QRect frame = c->frame->geometry().translated(origin);
        QRect inner = frame & clip;
        if (inner.isEmpty())
            continue;
        if (c->border > 0) {
            painter.save();
            painter.setClipRect(inner);
            painter.fillRect(frame, Qt::black);
            painter.restore();
        }
        Compose(*c, painter, frame.topLeft() + QPoint(c->border, c->border), inner);
    }
}

QImage ScreenImage(const Element& e) {
    QImage image(ClientSize(e), QImage::Format_RGB32);
    image.fill(e.background);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    Compose(e, painter, QPoint(), image.rect());
    return image;
}

// Puts the pixels of source (at origin) back into e and its children's images.
void WriteBack(Element& e, const QImage& source, QPoint origin) {
    if (e.attached)
        return;
    QRegion own(e.image.rect());
    std::vector<Element*> children = VisibleChildren(e);
    for (Element* c : children)
        own -= QRegion(c->frame->geometry());
    {
        QPainter painter(&e.image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(own);
        painter.drawImage(-origin, source);
    }
    if (e.client)
        e.client->update();
    for (Element* c : children)
        WriteBack(*c, source, origin + c->frame->pos() + QPoint(c->border, c->border));
}

// ------------------------------------------------------------ elements

HWND NewHandle() {
    return reinterpret_cast<HWND>(System().nextHandle++);
}

void RegisterWidget(const QWidget* w, HWND h) {
    if (w)
        System().widgets.insert(w, Key(h));
}

ElementPtr AddElement(TWindowsObject* owner, HWND parent) {
    auto e = std::make_shared<Element>();
    e->handle = NewHandle();
    e->owner = owner;
    e->parent = Find(parent) ? parent : nullptr;
    System().elements[Key(e->handle)] = e;
    if (Element* p = Find(e->parent))
        p->children.push_back(e->handle);
    if (owner)
        owner->HWindow = e->handle;
    return e;
}

void StopTimer(Timer& t) {
    if (t.timer) {
        t.timer->stop();
        t.timer.reset();
        --System().activeTimers;
    }
}

void DestroyElement(HWND h, bool root) {
    ElementPtr keep = FindShared(h);
    if (!keep)
        return;
    Element& e = *keep;
    WindowSystem& s = System();
    std::vector<HWND> children = e.children;
    for (HWND child : children)
        DestroyElement(child, false);
    s.elements.erase(Key(h));
    if (Element* p = Find(e.parent)) {
        auto& list = p->children;
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
    }
    for (auto& entry : e.timers)
        StopTimer(entry.second);
    e.timers.clear();
    if (s.capture == h)
        s.capture = nullptr;
    if (e.menu) {
        DeleteMenuObject(e.menu);
        e.menu = nullptr;
    }
    s.widgets.remove(e.frame.data());
    s.widgets.remove(e.client.data());
    TWindowsObject* owner = e.owner;
    e.owner = nullptr;
    if (owner && owner->HWindow == h)
        owner->HWindow = nullptr;
    if (root)
        DisposeWidget(e.frame.data(), e.attached);
    TApplication* app = s.running;
    if (app && owner && app->MainWindow == owner)
        QCoreApplication::exit(app->Status);
}

void DeliverTimerTick(const MessageEvent& event) {
    Element* e = Find(event.window);
    if (!e)
        return;
    auto it = e->timers.find(event.timerId);
    if (it == e->timers.end() || it->second.serial != event.timerSerial)
        return; // killed or set anew since
    it->second.pending = false;
    if (TIMERPROC proc = it->second.proc) {
        proc(event.window, WM_TIMER, event.timerId,
             static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch()));
        return;
    }
    Deliver(event.window, WM_TIMER, static_cast<WPARAM>(event.timerId), 0);
}

void TimerFired(HWND h, UINT id, std::uint64_t serial) {
    Element* e = Find(h);
    if (!e)
        return;
    auto it = e->timers.find(id);
    if (it == e->timers.end() || it->second.serial != serial || it->second.pending)
        return;
    auto* event = new MessageEvent(h, WM_TIMER, static_cast<WPARAM>(id), 0);
    event->timerTick = true;
    event->timerId = id;
    event->timerSerial = serial;
    if (PostRecord(event))
        it->second.pending = true;
}

// ------------------------------------------------------------ keys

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

} // namespace

// ================================================================ objects

TWindowsObject::TWindowsObject(TWindowsObject* parent, const char* title)
    : Parent(parent), Title(title ? title : "") {
    if (Parent)
        Parent->ChildList.push_back(this);
}

TWindowsObject::~TWindowsObject() {
    if (HWindow)
        DestroyElement(HWindow, true);
    while (!ChildList.empty())
        delete ChildList.back(); // each child leaves the list
    if (Parent) {
        auto& list = Parent->ChildList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    WindowSystem& s = System();
    if (s.application && s.application->MainWindow == this)
        s.application->MainWindow = nullptr;
}

TApplication* TWindowsObject::GetApplication() const {
    if (TApplication* app = CurrentApplication())
        return app;
    // Windows made without an application object (tests) still run dialogs
    // through this stand-in, which never becomes the current application.
    static TApplication fallback("", nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    if (CurrentApplication() == &fallback)
        CurrentApplication() = nullptr;
    return &fallback;
}

BOOL TWindowsObject::Create() {
    return HWindow ? TRUE : FALSE;
}

int TWindowsObject::Execute() {
    return -1;
}

void TWindowsObject::SetupWindow() {
    std::vector<TWindowsObject*> children = ChildList;
    for (TWindowsObject* child : children)
        if (child->IsAutoCreate() && !child->HWindow)
            child->Create();
}

BOOL TWindowsObject::CanClose() {
    for (TWindowsObject* child : ChildList)
        if (!child->CanClose())
            return FALSE;
    return TRUE;
}

void TWindowsObject::CloseWindow() {
    TApplication* app = CurrentApplication();
    BOOL ok = (app && app->MainWindow == this) ? app->CanClose() : CanClose();
    if (ok)
        ShutDownWindow();
}

void TWindowsObject::ShutDownWindow() {
    Destroy();
    delete this;
}

void TWindowsObject::Destroy() {
    if (HWindow)
        DestroyElement(HWindow, true);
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
        auto it = CommandResponses.find(msg.WParam);
        if (it != CommandResponses.end()) {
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
        UpdateWindow(HWindow);
        return;
    default:
        msg.Result = 0;
        return;
    }
}

void TWindowsObject::DefCommandProc(TMessage& msg) {
    TApplication* app = CurrentApplication();
    if (msg.WParam == CM_EXIT && app && app->MainWindow == this)
        CloseWindow(); // may delete this
}

// ---------------------------------------------------------------- TWindow

TWindow::TWindow(TWindowsObject* parent, const char* title, TModule*)
    : TWindowsObject(parent, title) {
    if (parent) {
        Attr.Style = WS_CHILD | WS_VISIBLE;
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
    if (!FindMenuTemplate(menuName))
        return FALSE;
    MenuName = menuName;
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
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !TheDispatcher())
        return FALSE;
    Element* parentElement = nullptr;
    bool child = Parent && !(Attr.Style & WS_POPUP);
    if (Parent) {
        parentElement = Find(Parent->HWindow);
        if (!parentElement || (child && !parentElement->client))
            return FALSE;
    }
    WNDCLASS wc;
    GetWindowClass(wc);

    ElementPtr keep = AddElement(this, child ? Parent->HWindow : nullptr);
    Element& e = *keep;
    HWND h = e.handle;
    e.background = ColorRefToRgb(wc.crBackground);
    e.topLevel = !child;
    if (child) {
        e.border = (Attr.Style & WS_BORDER) ? 1 : 0;
        QWidget* host = parentElement->client;
        auto* client = new ClientArea(h, nullptr);
        if (e.border) {
            e.frame = new FrameBox(h, host, false);
            client->setParent(e.frame);
        } else {
            client->setParent(host);
            e.frame = client;
        }
        e.client = client;
        RegisterWidget(e.frame, h);
        RegisterWidget(e.client, h);
        int x = Attr.X == CW_USEDEFAULT ? 0 : Attr.X;
        int w = Attr.W == CW_USEDEFAULT ? 0 : std::max(0, Attr.W);
        int height = std::max(0, Attr.H);
        e.frame->setGeometry(x, Attr.Y, w, height);
        if (e.border)
            client->setGeometry(1, 1, std::max(0, w - 2), std::max(0, height - 2));
        ResizeClient(e, QSize(std::max(0, w - 2 * e.border), std::max(0, height - 2 * e.border)));
    } else {
        if (parentElement)
            e.parent = nullptr; // an owned popup: no client-area parent
        auto* frame = new FrameBox(h, nullptr, true);
        e.frame = frame;
        e.client = new ClientArea(h, frame);
        RegisterWidget(e.frame, h);
        RegisterWidget(e.client, h);
        frame->setWindowTitle(QString::fromLocal8Bit(Title.c_str()));
        if (wc.hIcon) {
            QImage icon = IconImage(wc.hIcon);
            if (!icon.isNull())
                frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
        }
        if (!MenuName.empty()) {
            if (HMENU menu = LoadMenu(nullptr, MenuName.c_str()))
                SetMenu(h, menu);
        }
        int menuHeight = 0;
        if (QMenuBar* bar = MenuBarWidget(e.menu))
            menuHeight = bar->sizeHint().height();
        int w = Attr.W == CW_USEDEFAULT ? kDefaultClientWidth : std::max(0, Attr.W);
        int height =
            Attr.W == CW_USEDEFAULT ? kDefaultClientHeight + menuHeight : std::max(0, Attr.H);
        frame->resize(w, height);
        if (Attr.X != CW_USEDEFAULT)
            frame->move(Attr.X, Attr.Y);
        LayoutTopLevel(e);
    }
    e.sizeSent = false;
    if (Attr.Style & WS_DISABLED)
        e.frame->setEnabled(false);

    SetupWindow();
    Element* setUp = Find(h);
    if (!setUp)
        return FALSE; // destroyed during setup
    setUp->ready = true;
    SendSize(h, false);
    Element* after = Find(h);
    if (!after)
        return FALSE;
    InvalidateAll(*after, true);
    if (Attr.Style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return HWindow ? TRUE : FALSE;
}

// ----------------------------------------------------------- application

TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance,
                           char* cmdLine, int cmdShow)
    : Name(name ? name : ""), hInstance(instance), hPrevInstance(prevInstance), lpCmdLine(cmdLine),
      nCmdShow(cmdShow) {
    CurrentApplication() = this;
}

TApplication::~TApplication() {
    delete MainWindow; // clears MainWindow
    WindowSystem& s = System();
    if (s.application == this)
        s.application = nullptr;
    if (s.running == this)
        s.running = nullptr;
}

void TApplication::Run() {
    if (!hPrevInstance)
        InitApplication();
    if (Status == 0)
        InitInstance();
    if (Status == 0)
        MessageLoop();
}

void TApplication::InitApplication() {}

void TApplication::InitInstance() {
    InitMainWindow();
    MainWindow = MakeWindow(MainWindow);
    if (!MainWindow) {
        Status = EM_INVALIDMAINWINDOW;
        return;
    }
    if (HAccTable)
        SetWindowAccelerators(MainWindow->HWindow, HAccTable);
    MainWindow->Show(nCmdShow);
}

void TApplication::InitMainWindow() {
    MainWindow = new TWindow(nullptr, Name.c_str());
}

void TApplication::MessageLoop() {
    if (!MainWindow || !MainWindow->HWindow || !QCoreApplication::instance())
        return;
    WindowSystem& s = System();
    TApplication* outer = s.running;
    s.running = this;
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::exec();
    s.running = outer;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BOOL TApplication::CanClose() {
    return MainWindow ? MainWindow->CanClose() : TRUE;
}

TWindowsObject* TApplication::MakeWindow(TWindowsObject* window) {
    if (!window)
        return nullptr;
    if (window->Create())
        return window;
    delete window;
    return nullptr;
}

int TApplication::ExecDialog(TWindowsObject* dialog) {
    if (!dialog)
        return -1;
    int result = dialog->Execute();
    delete dialog;
    return result;
}

// ================================================================ operations

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    Element* e = Find(h);
    if (!e || !e->frame)
        return FALSE;
    width = std::max(0, width);
    height = std::max(0, height);
    if (e->topLevel) {
        e->frame->setGeometry(x, y, width, height);
        if (Element* again = Find(h))
            LayoutTopLevel(*again);
        if (Element* again = Find(h))
            if (repaint)
                InvalidateAll(*again, true);
        return TRUE;
    }
    e->frame->setGeometry(x, y, width, height);
    QSize size(std::max(0, width - 2 * e->border), std::max(0, height - 2 * e->border));
    if (e->border && e->client)
        e->client->setGeometry(1, 1, size.width(), size.height());
    else if (e->attached && e->client && e->client != e->frame)
        e->client->resize(size);
    bool changed = ResizeClient(*e, size);
    if (repaint && !changed)
        InvalidateAll(*e, true);
    SendSize(h, false);
    return TRUE;
}

BOOL SetWindowPos(HWND h, HWND, int x, int y, int width, int height, UINT flags) {
    Element* e = Find(h);
    if (!e || !e->frame)
        return FALSE;
    const QRect g = e->frame->geometry();
    if (flags & SWP_NOSIZE) {
        width = g.width();
        height = g.height();
    }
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
    if (Element* again = Find(h)) {
        LayoutTopLevel(*again);
        InvalidateAll(*again, true);
    }
    return TRUE;
}

BOOL GetClientRect(HWND h, RECT* rect) {
    Element* e = Find(h);
    if (!e || !rect)
        return FALSE;
    QSize size = ClientSize(*e);
    *rect = RECT{0, 0, size.width(), size.height()};
    return TRUE;
}

BOOL GetWindowRect(HWND h, RECT* rect) {
    Element* e = Find(h);
    if (!e || !rect || !e->frame)
        return FALSE;
    QRect g = e->frame->geometry();
    QPoint topLeft = e->frame->isWindow() ? g.topLeft() : e->frame->mapToGlobal(QPoint(0, 0));
    *rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + g.width(), topLeft.y() + g.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* point) {
    Element* e = Find(h);
    if (!e || !e->client || !point)
        return FALSE;
    QPoint p = e->client->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
    Element* e = Find(h);
    if (!e)
        return FALSE;
    QRect r = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                   : QRect(QPoint(0, 0), ClientSize(*e));
    Invalidate(*e, r, erase != FALSE);
    return TRUE;
}

BOOL UpdateWindow(HWND h) {
    if (!Find(h))
        return FALSE;
    UpdateTree(h);
    return TRUE;
}

HWND GetParent(HWND h) {
    Element* e = Find(h);
    if (!e)
        return nullptr;
    if (e->parent)
        return e->parent;
    // A top-level window owned by another (a dialog): its owner.
    if (e->owner && e->owner->Parent && Find(e->owner->Parent->HWindow))
        return e->owner->Parent->HWindow;
    return nullptr;
}

BOOL IsWindow(HWND h) {
    return Find(h) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND h) {
    Element* e = Find(h);
    return e && e->frame && e->frame->isVisible() ? TRUE : FALSE;
}

BOOL ShowWindow(HWND h, int showCmd) {
    Element* e = Find(h);
    if (!e || !e->frame)
        return FALSE;
    QPointer<QWidget> frame = e->frame;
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
    if (Element* again = Find(h))
        LayoutTopLevel(*again);
    return wasVisible;
}

BOOL DestroyWindow(HWND h) {
    if (!Find(h))
        return FALSE;
    DestroyElement(h, true);
    return TRUE;
}

BOOL EnableWindow(HWND h, BOOL enable) {
    Element* e = Find(h);
    if (!e || !e->frame)
        return FALSE;
    BOOL wasDisabled = e->frame->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
    e->frame->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
    Element* e = Find(h);
    return e && e->frame && e->frame->isEnabled() ? TRUE : FALSE;
}

HWND SetFocus(HWND h) {
    HWND previous = GetFocus();
    if (Element* e = Find(h))
        if (e->client)
            e->client->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    return WindowFromWidget(QApplication::focusWidget());
}

BOOL SetWindowText(HWND h, const char* text) {
    Element* e = Find(h);
    if (!e || !e->frame)
        return FALSE;
    e->frame->setWindowTitle(QString::fromLocal8Bit(text ? text : ""));
    return TRUE;
}

int GetWindowText(HWND h, char* buffer, int size) {
    Element* e = Find(h);
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (!e || !e->frame)
        return 0;
    QByteArray text = e->frame->windowTitle().toLocal8Bit();
    int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

TWindowsObject* GetWindowObject(HWND h) {
    Element* e = Find(h);
    return e ? e->owner : nullptr;
}

HDC GetDC(HWND h) {
    Element* e = Find(h);
    if (!e)
        return nullptr;
    auto image = std::make_unique<QImage>(ScreenImage(*e));
    if (image->isNull())
        *image = QImage(1, 1, QImage::Format_RGB32); // an empty client area
    HDC dc = CreateImageSurface(image.get(), QPoint(), QRect(QPoint(0, 0), ClientSize(*e)));
    if (!dc)
        return nullptr;
    DcRecord& record = System().dcs[dc];
    record.window = h;
    record.writeBack = !e->attached;
    record.image = std::move(image);
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    auto& dcs = System().dcs;
    auto it = dcs.find(dc);
    if (it == dcs.end())
        return 0;
    DcRecord record = std::move(it->second);
    dcs.erase(it);
    ReleaseImageSurface(dc);
    if (record.writeBack)
        if (Element* e = Find(record.window))
            if (e->image.size() == e->clientSize)
                WriteBack(*e, *record.image, QPoint());
    return 1;
}

BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Find(h))
        return FALSE;
    return PostRecord(new MessageEvent(h, message, wParam, lParam)) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return Deliver(h, message, wParam, lParam);
}

void PostQuitMessage(int status) {
    WindowSystem& s = System();
    if (s.running)
        s.running->Status = status;
    QCoreApplication::exit(status);
}

UINT SetTimer(HWND h, UINT id, UINT period, TIMERPROC proc) {
    Element* e = Find(h);
    Dispatcher* d = TheDispatcher();
    if (!e || !d)
        return 0;
    WindowSystem& s = System();
    auto it = e->timers.find(id);
    if (it == e->timers.end() && s.activeTimers >= kMaxTimers)
        return 0;
    Timer& t = e->timers[id];
    StopTimer(t);
    t.serial = s.nextTimerSerial++;
    t.pending = false;
    t.proc = proc;
    t.timer = std::make_unique<QTimer>();
    ++s.activeTimers;
    t.timer->setInterval(static_cast<int>(std::clamp<UINT>(period, 1, 0x7FFFFFFF)));
    std::uint64_t serial = t.serial;
    QObject::connect(t.timer.get(), &QTimer::timeout, d,
                     [h, id, serial] { TimerFired(h, id, serial); });
    t.timer->start();
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND h, UINT id) {
    Element* e = Find(h);
    if (!e)
        return FALSE;
    auto it = e->timers.find(id);
    if (it == e->timers.end())
        return FALSE;
    StopTimer(it->second);
    e->timers.erase(it);
    return TRUE;
}

HWND SetCapture(HWND h) {
    WindowSystem& s = System();
    HWND previous = Find(s.capture) ? s.capture : nullptr;
    if (Find(h))
        s.capture = h;
    return previous;
}

BOOL ReleaseCapture() {
    System().capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    HWND capture = System().capture;
    return Find(capture) ? capture : nullptr;
}

BOOL SetMenu(HWND h, HMENU menu) {
    Element* e = Find(h);
    if (!e || !e->topLevel || e->attached || !e->frame)
        return FALSE;
    if (menu && !MenuBarWidget(menu))
        return FALSE;
    if (menu == e->menu)
        return TRUE;
    if (HMENU old = e->menu) {
        e->menu = nullptr;
        SetMenuOwner(old, nullptr);
        DeleteMenuObject(old);
    }
    if (menu) {
        if (HWND previousOwner = MenuOwner(menu))
            if (Element* p = Find(previousOwner))
                if (p->menu == menu) {
                    p->menu = nullptr;
                    LayoutTopLevel(*p);
                }
        QMenuBar* bar = MenuBarWidget(menu);
        bar->setParent(e->frame);
        bar->show();
        SetMenuOwner(menu, h);
        e->menu = menu;
    }
    LayoutTopLevel(*e);
    return TRUE;
}

HMENU GetMenu(HWND h) {
    Element* e = Find(h);
    return e ? e->menu : nullptr;
}

BOOL DestroyMenu(HMENU menu) {
    if (!MenuBarWidget(menu))
        return FALSE;
    HWND owner = MenuOwner(menu);
    Element* e = Find(owner);
    if (e && e->menu == menu)
        return SetMenu(owner, nullptr);
    DeleteMenuObject(menu);
    return TRUE;
}

// ================================================================ internal

QWidget* ClientWidget(HWND h) {
    Element* e = Find(h);
    return e ? e->client.data() : nullptr;
}

QWidget* FrameWidget(HWND h) {
    Element* e = Find(h);
    return e ? e->frame.data() : nullptr;
}

HWND WindowFromWidget(const QWidget* widget) {
    const auto& widgets = System().widgets;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        auto it = widgets.find(w);
        if (it != widgets.end())
            return Find(reinterpret_cast<HWND>(it.value())) ? reinterpret_cast<HWND>(it.value())
                                                            : nullptr;
    }
    return nullptr;
}

HWND AttachWindowElement(TWindowsObject* owner, QWidget* frame, QWidget* client) {
    if (!frame || !TheDispatcher())
        return nullptr;
    if (!client)
        client = frame;
    HWND parent = nullptr;
    if (!frame->isWindow())
        parent = WindowFromWidget(frame->parentWidget());
    ElementPtr keep = AddElement(owner, parent);
    Element& e = *keep;
    e.attached = true;
    e.ready = true;
    e.topLevel = frame->isWindow();
    e.frame = frame;
    e.client = client;
    e.clientSize = client->size();
    RegisterWidget(frame, e.handle);
    RegisterWidget(client, e.handle);
    return e.handle;
}

const QImage* WindowBackingImage(HWND h) {
    Element* e = Find(h);
    return e && !e->attached ? &e->image : nullptr;
}

QImage WindowScreenImage(HWND h) {
    Element* e = Find(h);
    return e ? ScreenImage(*e) : QImage();
}

void SetWindowAccelerators(HWND h, HACCEL table) {
    if (Element* e = Find(h))
        e->accel = table;
}

// ================================================================ test seams

void ProcessPendingMessages(int maxMs) {
    if (!QCoreApplication::instance())
        return;
    QElapsedTimer clock;
    clock.start();
    WindowSystem& s = System();
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while ((s.pendingMessages > 0 || s.pendingPaints > 0) && clock.elapsed() < maxMs);
}

void RunMessageLoop(int ms) {
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    QTimer::singleShot(std::max(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
