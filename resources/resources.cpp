// The program's resources: menu, accelerators, icons and the dialog templates
// of each area. The help document kelvane.hlp is built into the help viewer.

#include "platform/resource.h"

#include <utility>
#include <vector>

// XPM pictures, 32 x 32.
#include "methane.xpm"
#include "omega.xpm"
#include "x.xpm"
#include "y.xpm"
#include "z.xpm"

namespace {

// The palette's buttons as shapes, matching their XPM pictures: a cyan face
// lit along the top and left, a dark blue shadow along the right and bottom,
// and the magenta sign drawn with strokes.
constexpr COLORREF kFace = RGB(0x00, 0xFF, 0xFF);
constexpr COLORREF kLight = RGB(0xC0, 0xFF, 0xFF);
constexpr COLORREF kShadow = RGB(0x00, 0x00, 0x80);
constexpr COLORREF kSign = RGB(0xFF, 0x00, 0xFF);

IconArt Button(std::vector<IconArtStroke> sign) {
    IconArt art;
    art.rects = {{0, 0, 32, 32, kFace},
                 {0, 0, 30, 1, kLight},
                 {0, 0, 1, 30, kLight},
                 {30, 0, 32, 32, kShadow},
                 {0, 30, 32, 32, kShadow}};
    art.strokes = std::move(sign);
    return art;
}

IconArtStroke Line(float width, std::vector<float> points) {
    return IconArtStroke{width, kSign, false, std::move(points)};
}

void RegisterPaletteArt() {
    RegisterIconArt("X", Button({Line(3.4f, {9, 7, 23, 25}), Line(3.4f, {23, 7, 9, 25})}));
    RegisterIconArt(
        "Y", Button({Line(3.2f, {9, 7, 15.5f, 15, 22, 7}), Line(3.2f, {15.5f, 15, 15.5f, 25})}));
    RegisterIconArt("Z",
                    Button({Line(3.0f, {8.5f, 7.5f, 22.5f, 7.5f, 9.5f, 23.5f, 22.5f, 23.5f})}));
    RegisterIconArt(
        "OMEGA",
        Button({IconArtStroke{3.0f, kSign, true, {8.5f,  11.5f, 6.5f,  16,    6,    22.5f, 11,
                                                  22.5f, 14,    22.5f, 15.5f, 20,   15.5f, 15.8f,
                                                  15.5f, 20,    17,    22.5f, 20,   22.5f, 25,
                                                  22.5f, 24.5f, 16,    22.5f, 11.5f}}}));
}

} // namespace

void RegisterMoleculeMenu();
void RegisterOptionDialogs();
void RegisterVibrationDialogs();
void RegisterPictureDialogs();

void RegisterProgramResources() {
    RegisterMoleculeMenu();
    RegisterIcon("METHANE", methane_xpm);
    RegisterIcon("X", x_xpm);
    RegisterIcon("Y", y_xpm);
    RegisterIcon("Z", z_xpm);
    RegisterIcon("OMEGA", omega_xpm);
    RegisterPaletteArt();
    RegisterOptionDialogs();
    RegisterVibrationDialogs();
    RegisterPictureDialogs();
}
