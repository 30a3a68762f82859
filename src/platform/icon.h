#pragma once

// Icons from the registered XPM data (platform/resource.h).

#include "platform/gdi.h"
#include "platform/resource.h"

// The icon registered under name, or 0 when there is none or its data is not
// a readable XPM image. Release it with DestroyIcon.
HICON LoadIcon(HINSTANCE instance, const char* name);
// FALSE for a null icon or one already destroyed.
BOOL DestroyIcon(HICON icon);
