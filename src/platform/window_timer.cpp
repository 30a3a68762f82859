// The timer: WM_TIMER about every period, at most one waiting per timer.

#include "platform/window.h"

#include <algorithm>

#include <QDateTime>
#include <QTimer>

#include "platform/window_system_p.h"

namespace windowing {

namespace {

// Counts the running timers of all windows together, not those of one window.
constexpr int kMaxTimers = 32;

// Runs on the QTimer's timeout and only queues a record; the window hears of the tick in
// deliverTimerTick. While one record waits, further timeouts are dropped, so a slow window gets no
// backlog.
void timerFired(HWND h, UINT id, std::uint64_t serial) {
    Element* e = findElement(h);
    if (!e)
        return;
    auto it = e->timers.find(id);
    if (it == e->timers.end() || it->second.serial != serial || it->second.pending)
        return;
    auto* event = new MessageEvent(h, WM_TIMER, static_cast<WPARAM>(id), 0);
    event->timerTick = true;
    event->timerId = id;
    event->timerSerial = serial;
    // Marked only when the record was queued; otherwise no delivery would clear the mark and the
    // timer would stay silent.
    if (postRecord(event))
        it->second.pending = true;
}

} // namespace

void stopTimer(Timer& t) {
    if (t.timer) {
        t.timer->stop();
        t.timer.reset();
        --windowSystem().activeTimers;
    }
}

void deliverTimerTick(const MessageEvent& event) {
    Element* e = findElement(event.window);
    if (!e)
        return;
    auto it = e->timers.find(event.timerId);
    // If a tick queued under serial 5 arrives after SetTimer gave the same id serial 6, it is
    // dropped.
    if (it == e->timers.end() || it->second.serial != event.timerSerial)
        return; // killed or set anew since
    // Cleared before the call, because the response may kill this timer and leave the iterator
    // invalid.
    it->second.pending = false;
    if (TIMERPROC proc = it->second.proc) {
        proc(event.window, WM_TIMER, event.timerId,
             static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch()));
        return;
    }
    deliver(event.window, WM_TIMER, static_cast<WPARAM>(event.timerId), 0);
}

} // namespace windowing

using namespace windowing;

UINT SetTimer(HWND h, UINT id, UINT period, TIMERPROC proc) {
    Element* e = findElement(h);
    QObject* d = theDispatcher();
    if (!e || !d)
        return 0;
    WindowSystem& s = windowSystem();
    auto it = e->timers.find(id);
    // Setting an existing id again passes even at the limit, since stopTimer gives its place back
    // first.
    if (it == e->timers.end() && s.activeTimers >= kMaxTimers)
        return 0;
    Timer& t = e->timers[id];
    stopTimer(t);
    t.serial = s.nextTimerSerial++;
    t.pending = false;
    t.proc = proc;
    t.timer = std::make_unique<QTimer>();
    ++s.activeTimers;
    // A period of 0 becomes 1 ms; one above 0x7FFFFFFF would turn negative as an int.
    t.timer->setInterval(static_cast<int>(std::clamp<UINT>(period, 1, 0x7FFFFFFF)));
    std::uint64_t serial = t.serial;
    QObject::connect(t.timer.get(), &QTimer::timeout, d,
                     [h, id, serial] { timerFired(h, id, serial); });
    t.timer->start();
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND h, UINT id) {
    Element* e = findElement(h);
    if (!e)
        return FALSE;
    auto it = e->timers.find(id);
    if (it == e->timers.end())
        return FALSE;
    // Erasing alone would destroy the QTimer but leave activeTimers too high.
    stopTimer(it->second);
    e->timers.erase(it);
    return TRUE;
}
