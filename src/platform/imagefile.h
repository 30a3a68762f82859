#pragma once

// The pixels of a bitmap, and a picture's PNG file made in memory.

#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/types.h"

// Copies the bitmap's pixels into bits, rows top to bottom, each pixel one
// 32-bit 0xAARRGGBB value (alpha 255); at most bytes bytes. The number of
// bytes copied: 0 for a null bitmap.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits);

// The PNG file of width x height 0xAARRGGBB pixels, rows top to bottom; the
// alpha is kept when withAlpha, else every pixel is opaque. False when it
// cannot be made.
bool encodePng(const uint32_t* pixels, int width, int height, bool withAlpha, std::string& out);
