// The registry of window elements: handles, their widgets and owners, and
// making and destroying elements.

#include "platform/window.h"

#include <algorithm>

#include <QApplication>
#include <QWidget>

#include "platform/menu_p.h"
#include "platform/widgets.h"
#include "platform/window_p.h"
#include "platform/window_system_p.h"

namespace windowing {

namespace {

HWND newHandle() {
    // The counter moves on with each call, so a handle kept after its element is gone finds
    // nothing instead of a newer window.
    return reinterpret_cast<HWND>(windowSystem().nextHandle++);
}

} // namespace

WindowSystem& windowSystem() {
    static WindowSystem system;
    return system;
}

std::uintptr_t handleKey(HWND h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

Element* findElement(HWND h) {
    if (!h)
        return nullptr;
    auto& elements = windowSystem().elements;
    auto it = elements.find(handleKey(h));
    return it == elements.end() ? nullptr : it->second.get();
}

QSize clientSizeOf(const Element& e) {
    // An attached element asks its widget for the live size; the others use the recorded one.
    // expandedTo turns the (-1, -1) that paintNow stores for a moment into an empty size.
    if (e.attached)
        return e.client ? e.client->size() : QSize(0, 0);
    return e.clientSize.expandedTo(QSize(0, 0));
}

// Holding the returned pointer keeps the Element in memory after destroyElement has taken it out
// of the registry; paintNow relies on this while Paint runs.
ElementPtr findSharedElement(HWND h) {
    if (!h)
        return nullptr;
    auto& elements = windowSystem().elements;
    auto it = elements.find(handleKey(h));
    return it == elements.end() ? nullptr : it->second;
}

void disposeWidget(QWidget* widget, bool later) {
    if (!widget)
        return;
    widget->hide();
    // Inside a widget's event handler the widget may still be on the call stack, so deletion waits
    // for the event loop. Hiding it first takes it off the screen at once.
    if (later || windowSystem().widgetEventDepth > 0)
        widget->deleteLater();
    else
        delete widget;
}

void registerWidget(const QWidget* w, HWND h) {
    if (w)
        windowSystem().widgets.insert(w, handleKey(h));
}

ElementPtr addElement(TWindowsObject* owner, HWND parent) {
    auto e = std::make_shared<Element>();
    e->handle = newHandle();
    e->owner = owner;
    // A parent handle that names no element is stored as null, so the new element counts as
    // parentless.
    e->parent = findElement(parent) ? parent : nullptr;
    windowSystem().elements[handleKey(e->handle)] = e;
    if (Element* p = findElement(e->parent))
        p->children.push_back(e->handle);
    if (owner)
        owner->HWindow = e->handle;
    return e;
}

void destroyElement(HWND h, bool root) {
    ElementPtr keep = findSharedElement(h);
    if (!keep)
        return;
    Element& e = *keep;
    WindowSystem& s = windowSystem();
    // A copy, because each child's destroyElement takes the child out of e.children while this
    // loop runs.
    std::vector<HWND> children = e.children;
    for (HWND child : children)
        destroyElement(child, false);
    // From here on lookups by h fail, so messages still queued for it are dropped by deliver.
    s.elements.erase(handleKey(h));
    if (Element* p = findElement(e.parent)) {
        auto& list = p->children;
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
    }
    for (auto& entry : e.timers)
        stopTimer(entry.second);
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
    // An owner that has meanwhile taken another handle keeps it.
    if (owner && owner->HWindow == h)
        owner->HWindow = nullptr;
    // Child frames sit inside this one as Qt children and are deleted with it, so the recursive
    // calls pass root as false.
    if (root)
        disposeWidget(e.frame.data(), e.attached);
    TApplication* app = s.running;
    // Losing the main window's element ends the event loop. Status is what PostQuitMessage stored,
    // if it was called.
    if (app && owner && app->MainWindow == owner)
        QCoreApplication::exit(app->Status);
}

TApplication*& currentApplication() {
    return windowSystem().application;
}

} // namespace windowing

using namespace windowing;

BOOL IsWindow(HWND h) {
    return findElement(h) ? TRUE : FALSE;
}

TWindowsObject* GetWindowObject(HWND h) {
    Element* e = findElement(h);
    return e ? e->owner : nullptr;
}

QWidget* ClientWidget(HWND h) {
    Element* e = findElement(h);
    return e ? e->client.data() : nullptr;
}

QWidget* WindowWidget(HWND h) {
    return ClientWidget(h);
}

QWidget* FrameWidget(HWND h) {
    Element* e = findElement(h);
    return e ? e->frame.data() : nullptr;
}

HWND WindowFromWidget(const QWidget* widget) {
    const auto& widgets = windowSystem().widgets;
    // The nearest registered ancestor decides: if its element is gone the result is null, and the
    // walk goes no higher.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        auto it = widgets.find(w);
        if (it != widgets.end())
            return findElement(reinterpret_cast<HWND>(it.value()))
                       ? reinterpret_cast<HWND>(it.value())
                       : nullptr;
    }
    return nullptr;
}

HWND attachWindowElement(TWindowsObject* owner, QWidget* frame, QWidget* client) {
    if (!frame || !theDispatcher())
        return nullptr;
    if (!client)
        client = frame;
    HWND parent = nullptr;
    // A frame that is a window of its own gets no parent element, even when it has a parent
    // widget.
    if (!frame->isWindow())
        parent = WindowFromWidget(frame->parentWidget());
    ElementPtr keep = addElement(owner, parent);
    Element& e = *keep;
    e.attached = true;
    // No Create step follows for these elements, so sendSize may report sizes from now on.
    e.ready = true;
    e.topLevel = frame->isWindow();
    e.frame = frame;
    e.client = client;
    e.clientSize = client->size();
    registerWidget(frame, e.handle);
    registerWidget(client, e.handle);
    return e.handle;
}
