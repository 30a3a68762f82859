#include "platform/icon.h"

#include <QImage>

#include "platform/gdi_p.h"

HICON LoadIcon(HINSTANCE, const char* name) {
    const char* const* xpm = FindIconData(name);
    if (!xpm)
        return nullptr;
    QImage image(xpm);
    if (image.isNull())
        return nullptr;
    return CreateIconFromImage(image.convertToFormat(QImage::Format_ARGB32));
}

BOOL DestroyIcon(HICON icon) {
    if (!icon)
        return FALSE;
    DestroyIconHandle(icon);
    return TRUE;
}
