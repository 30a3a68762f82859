/*
 * Holds the storage of the static drawing context, with a null surface until a pass sets one.
 */
#include "scene/windata.h"

HDC CurrentWindow::DC = nullptr;
MFrame CurrentWindow::Frame;
RECT CurrentWindow::rc = {0, 0, 0, 0};
