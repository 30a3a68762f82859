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
        if (e->type() == messageEventType()) {
            auto* m = static_cast<MessageEvent*>(e);
            // The count drops before delivery, so a handler that runs ProcessPendingMessages
            // itself does not wait for the message it is handling.
            --windowSystem().pendingMessages;
            if (m->timerTick)
                deliverTimerTick(*m);
            else
                deliver(m->window, m->message, m->wParam, m->lParam);
            return true;
        }
        if (e->type() == paintEventType()) {
            auto* p = static_cast<PaintRequestEvent*>(e);
            --windowSystem().pendingPaints;
            if (Element* el = findElement(p->window))
                el->paintScheduled = false;
            paintNow(p->window);
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Returning true swallows the key press: the widget it was meant for does not see it.
        if (e->type() == QEvent::KeyPress && translateKey(watched, static_cast<QKeyEvent*>(e)))
            return true;
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

LRESULT deliver(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Element* e = findElement(h);
    if (!e || !e->owner)
        return 0;
    // The message lives on this stack frame, so its Result can still be read when the handler has
    // destroyed the window and its owner.
    TMessage msg(h, message, wParam, lParam);
    e->owner->Dispatch(msg); // may destroy e and the owner
    return msg.Result;
}

QEvent::Type messageEventType() {
    // registerEventType hands out a new number on each call; the static keeps the first one, so
    // senders and the dispatcher agree on it.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type paintEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QObject* theDispatcher() {
    WindowSystem& s = windowSystem();
    if (!s.dispatcher) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        s.dispatcher = new Dispatcher(app);
        // A filter on the application object sees events bound for every object in its thread.
        // That is how key presses reach translateKey ahead of the focused widget.
        app->installEventFilter(s.dispatcher);
    }
    return s.dispatcher;
}

// Takes the event over in both cases: without a dispatcher it is deleted here, otherwise Qt
// deletes it after delivery. The count raised here is lowered again in Dispatcher::event.
bool postRecord(MessageEvent* event) {
    QObject* d = theDispatcher();
    if (!d) {
        delete event;
        return false;
    }
    ++windowSystem().pendingMessages;
    QCoreApplication::postEvent(d, event);
    return true;
}

} // namespace windowing

using namespace windowing;

BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    // The handle is checked when posting, but the window may still go before delivery; deliver
    // looks it up again and then does nothing.
    if (!findElement(h))
        return FALSE;
    return postRecord(new MessageEvent(h, message, wParam, lParam)) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return deliver(h, message, wParam, lParam);
}

void PostQuitMessage(int status) {
    WindowSystem& s = windowSystem();
    if (s.running)
        s.running->Status = status;
    QCoreApplication::exit(status);
}

void ProcessPendingMessages(int maxMs) {
    if (!QCoreApplication::instance())
        return;
    QElapsedTimer clock;
    clock.start();
    WindowSystem& s = windowSystem();
    // One round runs even when maxMs is 0. Further rounds go on while messages or paints are
    // counted as pending, and the clock stops handlers that keep posting to themselves. It is read
    // between rounds, so one slow handler can overrun the limit.
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Objects given to deleteLater are left alone by the calls above when no outer loop is
        // running, so their deletion is asked for by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while ((s.pendingMessages > 0 || s.pendingPaints > 0) && clock.elapsed() < maxMs);
}

void RunMessageLoop(int ms) {
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    // A negative time counts as 0, which quits as soon as the loop handles its timers.
    QTimer::singleShot(std::max(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
