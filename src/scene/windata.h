#pragma once

#include "platform/gdi.h"
#include "platform/types.h"
#include "scene/frame.h"

// The drawing context of one drawing pass: filled before the shapes draw, never cleared after.
// DC then names a surface that no longer exists and must not be used outside a pass.
class CurrentWindow {
public:
    CurrentWindow() = delete;

    static HDC DC;       // the surface every shape paints on
    static MFrame Frame; // the pane's frame, Scale already computed
    static RECT rc;      // the part of the pane the surface covers, in pane pixels
};
