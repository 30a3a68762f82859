// Painting: each window's backing image, what is marked for painting and
// when Paint runs, the layout of a top-level window, and what the screen
// shows (children drawn over their parent) for GetDC and the tests.

#include "platform/window.h"

#include <algorithm>

#include <QColor>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPainter>
#include <QRegion>

#include "platform/gdi_p.h"
#include "platform/menu_p.h"
#include "platform/widgets.h"
#include "platform/window_p.h"
#include "platform/window_seams.h"
#include "platform/window_system_p.h"

namespace windowing {

namespace {

void schedulePaint(Element& e) {
    // Several invalidations share one request: ten InvalidateRect calls in a row lead to one event
    // and one Paint over their joined area.
    if (e.paintScheduled)
        return;
    QObject* d = theDispatcher();
    if (!d)
        return;
    e.paintScheduled = true;
    ++windowSystem().pendingPaints;
    // Low priority lets messages already queued run first, so Paint sees their effects.
    QCoreApplication::postEvent(d, new PaintRequestEvent(e.handle), Qt::LowEventPriority);
}

void updateTree(HWND h) {
    paintNow(h);
    // Looked up again because Paint may have destroyed the window. The child list is copied for
    // the same reason, and a child that has gone is skipped by its own lookup.
    Element* e = findElement(h);
    if (!e)
        return;
    std::vector<HWND> children = e->children;
    for (HWND child : children)
        updateTree(child);
}

std::vector<Element*> visibleChildren(const Element& e) {
    std::vector<Element*> result;
    for (HWND child : e.children) {
        Element* c = findElement(child);
        // isHidden looks at the child's own state, so a child still counts while its parent is not
        // on the screen.
        if (c && c->frame && !c->frame->isHidden())
            result.push_back(c);
    }
    return result;
}

QImage clientLook(const Element& e) {
    if (!e.attached)
        return e.image;
    if (!e.client)
        return QImage();
    return e.client->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Draws e's client area at origin of painter's device, children on top.
void compose(const Element& e, QPainter& painter, QPoint origin, QRect clip) {
    // The clip narrows at each level, so a grandchild cannot draw outside its parent's client
    // area.
    clip &= QRect(origin, clientSizeOf(e));
    if (clip.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip);
    painter.drawImage(origin, clientLook(e));
    painter.restore();
    if (e.attached)
        return; // the grab holds the children
    for (Element* c : visibleChildren(e)) {
        QRect frame = c->frame->geometry().translated(origin);
        QRect inner = frame & clip;
        if (inner.isEmpty())
            continue;
        if (c->border > 0) {
            painter.save();
            painter.setClipRect(inner);
            // The whole frame is filled black and the client area is drawn over it, which leaves
            // the edge. A bordered child at (10, 10) has its client area drawn from (11, 11).
            painter.fillRect(frame, Qt::black);
            painter.restore();
        }
        compose(*c, painter, frame.topLeft() + QPoint(c->border, c->border), inner);
    }
}

QImage screenImage(const Element& e) {
    QImage image(clientSizeOf(e), QImage::Format_RGB32);
    image.fill(e.background);
    // An empty client area gives a null image, on which no painter can be opened.
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    compose(e, painter, QPoint(), image.rect());
    return image;
}

// Puts the pixels of source (at origin) back into e and its children's images.
void writeBackImage(Element& e, const QImage& source, QPoint origin) {
    if (e.attached)
        return;
    QRegion own(e.image.rect());
    std::vector<Element*> children = visibleChildren(e);
    // Pixels under a visible child go to the child's image by the recursion below, so the parent's
    // own picture beneath it stays as it was.
    for (Element* c : children)
        own -= QRegion(c->frame->geometry());
    {
        QPainter painter(&e.image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(own);
        // Shifts source so that the pixel at origin lands on (0, 0) of this image.
        painter.drawImage(-origin, source);
    }
    if (e.client)
        e.client->update();
    for (Element* c : children)
        writeBackImage(*c, source, origin + c->frame->pos() + QPoint(c->border, c->border));
}

} // namespace

// Marks rect (client coordinates) of e and the same area of its children.
void invalidateArea(Element& e, QRect rect, bool erase) {
    // The clipping also ends the recursion: a child the area does not touch gets an empty rect and
    // returns at once.
    rect &= QRect(QPoint(0, 0), clientSizeOf(e));
    if (rect.isEmpty())
        return;
    if (!e.attached) {
        // Uniting two QRects gives their bounding box: 10 by 10 areas at (0, 0) and (50, 50)
        // become one of 60 by 60.
        e.invalid |= rect;
        // One request to erase holds for the whole joined area until the next paint.
        e.eraseInvalid = e.eraseInvalid || erase;
        schedulePaint(e);
    } else if (e.client) {
        e.client->update(rect);
    }
    for (HWND child : e.children) {
        Element* c = findElement(child);
        if (!c || !c->frame)
            continue;
        QPoint origin = c->frame->pos() + QPoint(c->border, c->border);
        // Moves the area into the child's coordinates: with a bordered child at (10, 10), the
        // parent's point (15, 15) is the child's (4, 4).
        invalidateArea(*c, rect.translated(-origin), erase);
    }
}

void invalidateAll(Element& e, bool erase) {
    invalidateArea(e, QRect(QPoint(0, 0), clientSizeOf(e)), erase);
}

// Gives the backing image the client size; TRUE when the size changed. The
// old picture stays in place until the repaint the change asks for.
bool resizeClient(Element& e, QSize size) {
    size = size.expandedTo(QSize(0, 0));
    if (size == e.clientSize && (e.attached || e.image.size() == size))
        return false;
    e.clientSize = size;
    if (e.attached)
        return true;
    // Paint is drawing on e.image at this moment, so the image must not be replaced. The new size
    // is noted, and paintNow does the rest once Paint returns.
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
    invalidateAll(e, true);
    return true;
}

void sendSize(HWND h, bool onlyIfChanged) {
    Element* e = findElement(h);
    if (!e)
        return;
    if (!e->ready)
        return;
    QSize size = e->clientSize;
    if (onlyIfChanged && e->sizeSent && e->sentSize == size)
        return;
    // Recorded before delivery, because the handler may resize the window and come back here, or
    // destroy it.
    e->sizeSent = true;
    e->sentSize = size;
    deliver(h, WM_SIZE, SIZE_RESTORED,
            MAKELONG(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

void layoutTopLevel(Element& e) {
    if (!e.frame || !e.client)
        return;
    QSize frameSize = e.frame->size();
    int menuHeight = 0;
    if (QMenuBar* bar = MenuBarWidget(e.menu)) {
        menuHeight = bar->sizeHint().height();
        bar->setGeometry(0, 0, frameSize.width(), menuHeight);
    }
    int barsHeight = 0;
    for (const QPointer<QWidget>& bar : e.bars)
        if (bar)
            barsHeight += bar->sizeHint().height();
    // A frame 560 high with a menu of 22 and bars of 20 and 18 leaves 500 for the client area. The
    // bars then start at 522.
    QSize size(frameSize.width(), std::max(0, frameSize.height() - menuHeight - barsHeight));
    e.client->setGeometry(0, menuHeight, size.width(), size.height());
    // The rows from the client area down: the highest row first.
    int top = menuHeight + size.height();
    for (int row = kWindowBarRows - 1; row >= 0; --row)
        if (QWidget* bar = e.bars[row]) {
            const int height = bar->sizeHint().height();
            bar->setGeometry(0, top, frameSize.width(), height);
            top += height;
        }
    HWND h = e.handle;
    // Comes last, since the WM_SIZE handler may destroy the window and e with it.
    if (resizeClient(e, size))
        sendSize(h, true);
}

} // namespace windowing

BOOL SetWindowBar(HWND h, QWidget* bar, int row) {
    using namespace windowing;
    Element* e = findElement(h);
    if (!e || !e->topLevel || !e->frame || e->attached || row < 0 || row >= kWindowBarRows)
        return FALSE;
    QPointer<QWidget>& slot = e->bars[row];
    const int before = slot ? slot->sizeHint().height() : 0;
    // Passing the bar already in the slot keeps it. A different one, or null to clear the row,
    // hides the old bar and deletes it from the event loop.
    if (slot && slot != bar)
        disposeWidget(slot, true);
    slot = bar;
    int after = 0;
    if (bar) {
        bar->setParent(e->frame);
        after = bar->sizeHint().height();
        bar->show();
    }
    WidgetEventScope scope;
    // The frame grows or shrinks by the bar; the client area keeps its size.
    e->frame->resize(e->frame->width(), e->frame->height() - before + after);
    // The resize may have led to a handler that destroyed the window. The layout also has to run
    // when both bars are equally high, as the frame's size then stays the same.
    if (Element* still = findElement(h))
        layoutTopLevel(*still);
    return TRUE;
}

namespace windowing {

void paintNow(HWND h) {
    ElementPtr keep = findSharedElement(h); // the image lives until Paint returns
    if (!keep || keep->attached || !keep->owner)
        return;
    Element& e = *keep;
    QRect rect = e.invalid & e.image.rect();
    bool erase = e.eraseInvalid;
    // Cleared before Paint, so areas invalidated while it runs are kept for the next request.
    e.invalid = QRect();
    e.eraseInvalid = false;
    // A queued request ends here when UpdateWindow has already painted the area.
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
    // QRect's right and bottom are the last pixels inside, while RECT's lie one past them: 30 by
    // 40 at (10, 20) gives a right of 40 and a bottom of 60.
    ps.rcPaint = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    // While this is above 0, resizeClient leaves the image alone.
    ++e.painting;
    e.owner->Paint(dc, ps);
    --e.painting;
    ReleaseImageSurface(dc);
    if (!findElement(h))
        return;
    if (e.client)
        e.client->update(rect);
    if (e.resizePending) {
        e.resizePending = false;
        QSize size = e.clientSize;
        // No real size equals this, so resizeClient rebuilds the image and marks everything, even
        // if the window came back to its old size during Paint.
        e.clientSize = QSize(-1, -1);
        resizeClient(e, size);
    }
}

} // namespace windowing

using namespace windowing;

BOOL InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
    Element* e = findElement(h);
    if (!e)
        return FALSE;
    // Turns RECT's exclusive edges into QRect's inclusive corners: {0, 0, 10, 10} becomes (0, 0)
    // to (9, 9). A null rect means the whole client area.
    QRect r = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                   : QRect(QPoint(0, 0), clientSizeOf(*e));
    invalidateArea(*e, r, erase != FALSE);
    return TRUE;
}

BOOL UpdateWindow(HWND h) {
    if (!findElement(h))
        return FALSE;
    updateTree(h);
    return TRUE;
}

HDC GetDC(HWND h) {
    Element* e = findElement(h);
    if (!e)
        return nullptr;
    // Drawing goes to a snapshot of the window with its children on top; ReleaseDC copies the
    // result back.
    auto image = std::make_unique<QImage>(screenImage(*e));
    if (image->isNull())
        *image = QImage(1, 1, QImage::Format_RGB32); // an empty client area
    HDC dc = CreateImageSurface(image.get(), QPoint(), QRect(QPoint(0, 0), clientSizeOf(*e)));
    if (!dc)
        return nullptr;
    DcRecord& record = windowSystem().dcs[dc];
    // The handle is kept instead of the element, which may be gone by the time of ReleaseDC.
    record.window = h;
    record.writeBack = !e->attached;
    record.image = std::move(image);
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    auto& dcs = windowSystem().dcs;
    auto it = dcs.find(dc);
    if (it == dcs.end())
        return 0;
    // Moved out of the table so that the image outlives the surface drawing on it and is still
    // there for the copy back. A second release of the same dc finds no entry and returns 0.
    DcRecord record = std::move(it->second);
    dcs.erase(it);
    ReleaseImageSurface(dc);
    if (record.writeBack)
        if (Element* e = findElement(record.window))
            if (e->image.size() == e->clientSize)
                writeBackImage(*e, *record.image, QPoint());
    return 1;
}

// The pointer is to the element's own member, so it holds until the element is destroyed; a resize
// changes the image behind it.
const QImage* WindowBackingImage(HWND h) {
    Element* e = findElement(h);
    return e && !e->attached ? &e->image : nullptr;
}

QImage WindowScreenImage(HWND h) {
    Element* e = findElement(h);
    return e ? screenImage(*e) : QImage();
}
