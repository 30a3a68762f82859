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
    return reinterpret_cast<HWND>(System().nextHandle++);
}

} // namespace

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

void DisposeWidget(QWidget* widget, bool later) {
    if (!widget)
        return;
    widget->hide();
    if (later || System().widgetEventDepth > 0)
        widget->deleteLater();
    else
        delete widget;
}

void RegisterWidget(const QWidget* w, HWND h) {
    if (w)
        System().widgets.insert(w, Key(h));
}

ElementPtr AddElement(TWindowsObject* owner, HWND parent) {
    auto e = std::make_shared<Element>();
    e->handle = newHandle();
    e->owner = owner;
    e->parent = Find(parent) ? parent : nullptr;
    System().elements[Key(e->handle)] = e;
    if (Element* p = Find(e->parent))
        p->children.push_back(e->handle);
    if (owner)
        owner->HWindow = e->handle;
    return e;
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

TApplication*& CurrentApplication() {
    return System().application;
}

} // namespace windowing

using namespace windowing;

BOOL IsWindow(HWND h) {
    return Find(h) ? TRUE : FALSE;
}

TWindowsObject* GetWindowObject(HWND h) {
    Element* e = Find(h);
    return e ? e->owner : nullptr;
}

QWidget* ClientWidget(HWND h) {
    Element* e = Find(h);
    return e ? e->client.data() : nullptr;
}

QWidget* WindowWidget(HWND h) {
    return ClientWidget(h);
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
