/*
 * Turns registered XPM text into an icon handle and frees it again: LoadIcon checks the header
 * line before QImage parses the data, attaches drawn art if there is any, and DestroyIcon releases
 * the handle.
 */
#include "platform/icon.h"

#include <QImage>

#include <cstdio>

#include "platform/gdi_p.h"

HICON LoadIcon(HINSTANCE, const char* name) {
    const char* const* xpm = FindIconData(name);
    // The header line: width, height, number of colours, characters per pixel.
    int width = 0, height = 0, colors = 0, perPixel = 0;
    // The order matters: sscanf runs only on a header that exists.
    if (!xpm || !xpm[0] ||
        std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colors, &perPixel) != 4 ||
        width <= 0 || height <= 0 || colors <= 0 || perPixel <= 0)
        return nullptr;
    QImage image(xpm);
    if (image.isNull())
        return nullptr;
    HICON icon = CreateIconFromImage(image.convertToFormat(QImage::Format_ARGB32));
    if (const IconArt* art = FindIconArt(name))
        SetIconArt(icon, *art);
    return icon;
}

BOOL DestroyIcon(HICON icon) {
    if (!icon || IconImage(icon).isNull())
        return FALSE; // null or already destroyed
    DestroyIconHandle(icon);
    return TRUE;
}
