// Messages: the records PostMessage queues, the receiver that delivers them
// and the paint requests in order, SendMessage, and the pumps that run the
// loop for a while.

#include "platform/window.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>

#include "platform/window_seams.h"
#include "platform/window_system_p.h"

namespace windowing {

namespace {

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

} // namespace

LRESULT Deliver(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Element* e = Find(h);
    if (!e || !e->owner)
        return 0;
    TMessage msg(h, message, wParam, lParam);
    e->owner->Dispatch(msg); // may destroy e and the owner
    return msg.Result;
}

QEvent::Type MessageEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type PaintEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QObject* TheDispatcher() {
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
    QObject* d = TheDispatcher();
    if (!d) {
        delete event;
        return false;
    }
    ++System().pendingMessages;
    QCoreApplication::postEvent(d, event);
    return true;
}

} // namespace windowing

using namespace windowing;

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
