/*
 * Moves pixels out of the platform's bitmaps, either raw into a caller's buffer or as PNG bytes in
 * a string. Both functions treat a pixel as four bytes and a row as width * 4 bytes with no
 * padding.
 */
#include "platform/imagefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstring>

#include "platform/gdi_p.h"

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits) {
    const QImage image = BitmapImage(bitmap).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || bytes <= 0 || bits == nullptr)
        return 0;
    const qsizetype row = static_cast<qsizetype>(image.width()) * 4;
    auto* out = static_cast<unsigned char*>(bits);
    qsizetype left = bytes;
    // A 3 x 2 bitmap has 12-byte rows: with bytes = 20 the loop copies 12, then 8, and returns 20;
    // with bytes = 100 it stops after 24.
    for (int y = 0; y < image.height() && left > 0; ++y) {
        const qsizetype n = std::min(row, left);
        std::memcpy(out, image.constScanLine(y), static_cast<size_t>(n));
        out += n;
        left -= n;
    }
    return static_cast<LONG>(bytes - left);
}

bool encodePng(const uint32_t* pixels, int width, int height, bool withAlpha, std::string& out) {
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    // The image only looks at the caller's pixels.
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                       withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return false;
    // Reached only after a successful write, so a failure leaves out as it was.
    out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}
