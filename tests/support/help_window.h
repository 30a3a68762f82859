#pragma once

// The help viewer's own window, found as a desktop would find it: the visible top-level window
// with the viewer's title.

#include <QApplication>
#include <QString>
#include <QWidget>

namespace support {

inline QWidget* HelpViewerWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Kelvane Help"))
            return w;
    return nullptr;
}

} // namespace support
