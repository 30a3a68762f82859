#pragma once

// Every test seam of the platform layer: the only places where tests reach
// into it. Everything else a test does goes through the calls the program
// makes. Without hooks everything runs for real; tests set a hook, act and
// clear it again (the Scoped... helpers do both).
//
// Each module declares its own seams in a header of its own, which its
// sources include; this header gathers them for tests, benchmarks and fuzz
// targets, and no source of the platform includes it.
//
// dialog_seams.h
// - Modal dialogs: a hook that receives each modal dialog after SetupWindow
//   and ends it through its real controls (TypeText, ClickControl, ...); the
//   widget of a control, for real input events.
// - Message boxes: a hook that records text, caption and style and answers.
// - File dialog: a hook that answers the chosen path (or Cancel).
// - Help viewer: the record of WinHelp calls and what the viewer shows.
// window_seams.h
// - Message loop: pumps that deliver what is queued, or run the loop a while.
// - Window pixels: a window's backing image, and what the screen shows of it.
// - Widgets: the client and frame widgets of a window and the menu bar of a
//   menu, for real input events.
// resource_seams.h
// - Resources: clearing the registry, for tests that start afresh.
// gdi_seams.h
// - Pictures: surfaces over images, the images of bitmaps and icons, and the
//   colours of palette indexes, to draw into images and compare pixels.
// - Drawing objects: the counts of live pens, brushes, bitmaps, surfaces and
//   icons, to show that nothing leaks; the held drawings left out unseen.
// - Vector shading: the switch between the rasteriser's vector and scalar
//   paths, so that tests can compare them.
// - Bands: how many bands a picture is drawn in, whatever its work.
// - Band threads: how many more drawing threads may start before the system
//   refuses them, as a process short of memory or threads is refused.
// profile_seams.h
// - Settings file: a hook called before a written file replaces the old one,
//   to show that a write failing there loses nothing.
//
// Two seams live beside the code they stop, outside the platform layer:
// - Picture memory (scene/convert.h): setPictureMemoryFails makes the
//   picture's allocation in Molecule2Shape fail, as when memory runs out.
// - Cover cull (scene/cover.h): setCoverCull(false) makes Molecule2Shape
//   make every shape, those nearer spheres hide too.

#include "platform/dialog_seams.h"
#include "platform/gdi_seams.h"
#include "platform/profile_seams.h"
#include "platform/resource_seams.h"
#include "platform/window_seams.h"
