/*
 * Climbs from a window's frame to the top-level widget around it.
 */
#include "platform/ui_seam.h"

#include <QWidget>

#include "platform/window_p.h"

QWidget* TopLevelWidgetOf(HWND window) {
    QWidget* frame = FrameWidget(window);
    return frame ? frame->window() : nullptr;
}
