/*
 * Carries Windows-style clipboard calls over to Qt's clipboard. One open flag, shared by all
 * callers, stands for the clipboard being held: emptying it and setting data fail unless
 * OpenClipboard() came first, and a second open fails until CloseClipboard(). Asking for a format
 * needs no opening.
 */
#include "platform/clipboard.h"

#include "platform/gdi_p.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace {

struct ClipboardState {
    bool open = false;
    HWND owner = nullptr;
};

ClipboardState& clipboardState() {
    static ClipboardState state;
    return state;
}

QClipboard* systemClipboard() {
    // Without a Qt application object there is no clipboard to ask for, and callers report
    // failure.
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

BOOL OpenClipboard(HWND owner) {
    ClipboardState& s = clipboardState();
    if (s.open)
        return FALSE;
    s.open = true;
    s.owner = owner;
    return TRUE;
}

BOOL EmptyClipboard() {
    QClipboard* clipboard = systemClipboard();
    if (!clipboardState().open || !clipboard)
        return FALSE;
    clipboard->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    const bool open = clipboardState().open;
    QClipboard* clipboard = systemClipboard();
    if (format == CF_BITMAP) {
        auto* bitmap = static_cast<HBITMAP>(static_cast<HGDIOBJ>(data));
        if (!bitmap)
            return nullptr;
        const QImage image = BitmapImage(bitmap);
        // The bitmap is consumed even when the call then fails, so the caller must not use or
        // delete it afterwards. The handle returned on success only signals success.
        DeleteObject(bitmap);
        if (!open || !clipboard || image.isNull())
            return nullptr;
        clipboard->setImage(image);
        return data;
    }
    if (format == CF_TEXT) {
        if (!open || !clipboard || !data)
            return nullptr;
        // Reads bytes up to the terminating zero, one Latin-1 character each. The data is not
        // freed here, unlike a bitmap.
        clipboard->setText(QString::fromLatin1(static_cast<const char*>(data)));
        return data;
    }
    return nullptr;
}

BOOL CloseClipboard() {
    ClipboardState& s = clipboardState();
    if (!s.open)
        return FALSE;
    s.open = false;
    s.owner = nullptr;
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        return FALSE;
    if (format == CF_BITMAP)
        return clipboard->image().isNull() ? FALSE : TRUE;
    if (format == CF_TEXT)
        return clipboard->text().isEmpty() ? FALSE : TRUE;
    return FALSE;
}
