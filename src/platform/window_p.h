#pragma once

// Windows seen from inside the platform layer (Qt types allowed): elements
// made from widgets of another kind (dialogs, controls). The widgets behind a
// handle are in window_seams.h, which tests reach too.

#include <QByteArray>

#include "platform/window.h"
#include "platform/window_seams.h"

class QMimeData;
class QWidget;

// Makes an element for widgets made elsewhere (a dialog and its controls):
// frame is the outer widget, client the one whose size is the client area
// (may be frame). owner, if not null, gets HWindow set and receives the
// messages; its parent element, if any, becomes the element's parent. The
// element takes the widgets over: destroying it deletes frame (later, from
// the event loop). Such elements have no backing image: GetDC grabs the
// widgets' current look, and painting is the widgets' own.
HWND attachWindowElement(TWindowsObject* owner, QWidget* frame, QWidget* client);

// The accelerator table translated for keys pressed in the top-level window
// (set by TApplication for its main window).
void SetWindowAccelerators(HWND window, HACCEL table);

// Sets a frame's caption to text as it is: "[*]" shows literally, not as Qt's
// mark of a modified document. frameTitle gives the bytes back unchanged,
// even those that are not UTF-8.
void setFrameTitle(QWidget* frame, const char* text);
QByteArray frameTitle(const QWidget* frame);

// Whether what is dragged holds local files; hands them to the window as
// WM_DROPFILES when it accepts files. Called by the window's frame widget.
bool dragHoldsFiles(const QMimeData* data);
bool dropFiles(HWND window, const QMimeData* data);
