// The mouse and the keys in the panes, the first view (Fit, Orient), and
// pointing at atoms and measuring them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "app/tools.h"
#include "app/vibphys.h"
#include "model/measure.h"
#include "model/molecule.h"
#include "readers/readvibr.h"
#include "scene/view.h"
#include "ui/framebar.h"
#include "ui/statusbar.h"

namespace {

// The four-decimal pi of the rotation steps (as the palette's).
constexpr double kStepPi = 3.1415;
// The full-precision value serves the drag and the ring; the key steps use kStepPi above instead.
constexpr double kPi = 3.14159265358979323846;
// A press that moves less than this (pixels, either way) is a click.
constexpr int kClickSlack = 3;
// Labels are hidden during a drag when a picture with them took longer.
constexpr double kLabelledPictureLimitMs = 8.0;
// The first view: the molecule's bounding radius is widened by this.
constexpr double kFitMargin = 1.2;
// The zoom factor of one notch of the wheel, as of Zoom Out.
constexpr double kZoomFactor = 1.1;

// Selection rings, dashed lines and the value: colour and pen widths.
constexpr COLORREF kSelectionColor = RGB(255, 140, 0);
constexpr COLORREF kMeasureColor = RGB(128, 0, 128);
constexpr int kRingPen = 2;
constexpr int kDash = 6;
constexpr int kGap = 4;
constexpr int kRingSegments = 48;
constexpr int kRingGap = 3; // pixels between a disc and its ring

// The cast to a signed 16-bit value matters: with the mouse captured, a drag can leave the pane by
// its left or top edge, and the position is then negative. A low word of 0xFFFB is read as -5, not
// as 65531.
int16_t loWord(LPARAM l) {
    return static_cast<int16_t>(LOWORD(static_cast<DWORD>(l)));
}
int16_t hiWord(LPARAM l) {
    return static_cast<int16_t>(HIWORD(static_cast<DWORD>(l)));
}

// "1.234 Å" as TextOut takes it: Latin-1.
std::string latin1(const std::string& utf8) {
    std::string out;
    // Bytes C2 and C3 lead the two-byte UTF-8 forms of U+0080 to U+00FF, which Latin-1 holds in
    // one byte. After C2 the second byte is already the Latin-1 code (C2 B0 gives B0, the degree
    // sign); after C3 it is 40 hex too low (C3 85 gives C5, the angstrom letter). Other bytes are
    // copied as they are, so a character beyond Latin-1 comes out as several.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            out += static_cast<char>(c == 0xC3 ? next + 0x40 : next);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The format must take exactly one double. A result longer than 63 characters is cut, not written
// past the buffer.
std::string number(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// "C 3 (1.234, -0.500, 2.000) Å": element, atom number as in the file, the
// label and the PDB names where the file gives them, and the position.
std::string atomText(const TMolecule& molecule, int i) {
    const TAtom& atom = molecule.Atoms[static_cast<std::size_t>(i)];
    const std::string symbol = ChemistryInfo::symbolOf(atom.Element);
    std::string text = (symbol.empty() ? "?" : symbol) + " " + std::to_string(i + 1);
    // The label may fill its array with no terminating zero, so the length is bounded by the
    // array's size. It is shown only where it adds something to the element symbol.
    const std::string label(atom.Label, strnlen(atom.Label, sizeof atom.Label));
    if (!label.empty() && label != symbol)
        text += " " + label;
    // Names may be shorter than Atoms, or empty, so the index is checked against its own size.
    if (static_cast<std::size_t>(i) < molecule.Names.size()) {
        // "CA ALA 12 chain A": the names a PDB record gives, those it fills.
        const TAtomName& name = molecule.Names[static_cast<std::size_t>(i)];
        for (const char* part : {name.Atom, name.Residue, name.Number})
            if (part[0] != '\0')
                text += std::string(" ") + part;
        if (name.Chain[0] != '\0')
            text += std::string(" chain ") + name.Chain;
    }
    text +=
        number(" (%.3f, ", atom.x) + number("%.3f, ", atom.y) + number("%.3f) \xC3\x85", atom.z);
    return text;
}

void dashedLine(HDC dc, double x0, double y0, double x1, double y1) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (!(length > 0.0) || length > 1e5)
        return;
    const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    for (double t = 0.0; t < length; t += kDash + kGap) {
        const double e = std::min(length, t + kDash);
        MoveTo(dc, static_cast<int>(std::lround(x0 + ux * t)),
               static_cast<int>(std::lround(y0 + uy * t)));
        LineTo(dc, static_cast<int>(std::lround(x0 + ux * e)),
               static_cast<int>(std::lround(y0 + uy * e)));
    }
}

// Draws the circle as 48 chords of 7.5 degrees each, starting at its rightmost point; k = 48 comes
// back to the start and closes it. Lines leave the inside unpainted, so the atom stays visible. A
// NaN radius fails the first test.
void ring(HDC dc, double x, double y, double r) {
    if (!(r > 0.0) || r > 1e5)
        return;
    MoveTo(dc, static_cast<int>(std::lround(x + r)), static_cast<int>(std::lround(y)));
    for (int k = 1; k <= kRingSegments; ++k) {
        const double a = 2.0 * kPi * k / kRingSegments;
        LineTo(dc, static_cast<int>(std::lround(x + r * std::cos(a))),
               static_cast<int>(std::lround(y - r * std::sin(a))));
    }
}

} // namespace

MWindow::~MWindow() {
    listLaterFile();
}

// The handlers below ask this before they use MainMolecule or a pane: a molecule must be loaded,
// have at least one atom, and have its first plot.
bool MWindow::viewReady() const {
    return MoleculeLoaded != 0 && MainMolecule.nAtoms > 0 && Plot[0] != nullptr;
}

// Keeps the size of u and moves its middle to where the rotation takes the centre. Screen axes are
// x across and z up; the rotated y is depth and is not used. With u 12 wide and a centre rotated
// to x = 2, the area runs from -4 to 8.
realArea areaAbout(const realArea& u, const TPoint& centre, const TMatrix& rotation) {
    const double halfWidth = (static_cast<double>(u.right) - u.left) / 2.0;
    const double halfHeight = (static_cast<double>(u.top) - u.bottom) / 2.0;
    TPoint c = centre;
    c.rotate(rotation);
    realArea area;
    area.left = static_cast<float>(c.x - halfWidth);
    area.right = static_cast<float>(c.x + halfWidth);
    area.top = static_cast<float>(c.z + halfHeight);
    area.bottom = static_cast<float>(c.z - halfHeight);
    return area;
}

// A bounding radius of 4 with a largest sphere of 1 gives (4 + 1) * 1.2 = 6.
float fitHalfWidth(const TSphereBound& bound, const TMolecule& molecule, const MPlotStyle& style) {
    // The first view frames the spheres, not only the atom centres.
    return static_cast<float>((bound.radius + largestSphereRadius(molecule, style)) * kFitMargin);
}

// Must run after each change of ViewCentre, since the frames keep their own areas. Each pane is
// centred with its own rotation, because the panes of a stereo pair need not share one. The zoom
// is unchanged.
void MWindow::centreFrames() {
    for (int i = 0; i <= Stereo; ++i)
        if (Plot[i])
            Plot[i]->Frame.UCS = areaAbout(Plot[i]->Frame.UCS, ViewCentre, Plot[i]->Rotation);
}

// The square area set here is centred on the origin and gives only the size; centreFrames then
// moves it over the new ViewCentre, so it has to come last.
void MWindow::fit() {
    const TSphereBound bound = boundingSphere(MainMolecule);
    ViewCentre = bound.centre;
    const float c = fitHalfWidth(bound, MainMolecule, PlotStyle);
    for (int i = 0; i <= Stereo; ++i)
        if (Plot[i])
            Plot[i]->Frame.setUCS(-c, c, c, -c);
    centreFrames();
}

void MWindow::CMFit(TMessage&) {
    if (!viewReady())
        return;
    fit();
    repaintWindow();
}

void MWindow::CMOrient(TMessage&) {
    if (!viewReady())
        return;
    // Replaces the rotation, so turns made earlier by keys or drags are dropped.
    MainRotation = principalAxesRotation(MainMolecule);
    SetAngles();
    repaintWindow();
}

// Adds a turn, in radians, to the present rotation. The axes are numbered 0 for the horizontal, 1
// for the depth and 2 for the vertical one. SetAngles has to follow a change of MainRotation and
// precede the repaint.
void MWindow::turnBy(int axis, double angle) {
    MainRotation *= TMatrix(axis, static_cast<float>(angle));
    SetAngles();
    repaintPlots();
}

void MWindow::WMKeyDown(TMessage& msg) {
    const double step = static_cast<double>(PlotStyle.Angle) / 180.0 * kStepPi;
    switch (msg.WParam) {
    case VK_ESCAPE:
        if (!Selection.empty()) {
            Selection.clear();
            showStatus();
            repaintPlots();
        }
        return;
    default:
        break;
    }
    if (!viewReady())
        return;
    switch (msg.WParam) {
    case VK_LEFT: // as a drag to the left: the front goes left
        turnBy(2, step);
        break;
    case VK_RIGHT:
        turnBy(2, -step);
        break;
    case VK_UP:
        turnBy(0, step);
        break;
    case VK_DOWN:
        turnBy(0, -step);
        break;
    case VK_ADD:
    case VK_OEM_PLUS:
        zoom(static_cast<float>(1.0 / kZoomFactor));
        break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        zoom(static_cast<float>(kZoomFactor));
        break;
    default:
        break;
    }
}

// Sends a pane's mouse messages to the press, drag, hover and click steps. In a double-click, the
// first press and release already count as a click and toggle the atom's selection; the second
// press arrives as WM_LBUTTONDBLCLK and starts no drag, so its release finds drag_ empty and is
// ignored.
void MWindow::paneMouse(MPlot& pane, TMessage& msg) {
    const int x = loWord(msg.LParam), y = hiWord(msg.LParam);
    const WPARAM keys = msg.WParam;
    switch (msg.Message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        panePress(pane, msg.Message, keys, x, y);
        return;
    case WM_MOUSEMOVE:
        if (drag_)
            paneDrag(x, y);
        else
            paneHover(pane, x, y);
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // Only the release of the button that began the drag ends it; other buttons pressed
        // meanwhile have no effect.
        if (!drag_ || msg.Message != drag_->upMessage)
            return;
        // endDrag destroys the Drag object, so a copy is kept for the click test. A click counts
        // for the left button without Ctrl or Shift, and is placed where the button went down, not
        // where it came up.
        const Drag d = *drag_;
        endDrag();
        if (!d.moved && msg.Message == WM_LBUTTONUP && d.kind == Drag::Turn)
            paneClick(*d.pane, d.startX, d.startY);
        return;
    }
    case WM_LBUTTONDBLCLK: {
        if (!viewReady())
            return;
        const int atom = pane.Atoms().atomAt(x + 0.5, y + 0.5);
        if (atom < 0 || atom >= MainMolecule.nAtoms)
            return;
        // Just the atom's position is taken. The centre moves there while rotation and zoom stay.
        ViewCentre = MainMolecule.Atoms[static_cast<std::size_t>(atom)];
        centreFrames();
        repaintPlots();
        return;
    }
    case WM_MOUSEWHEEL: {
        if (!viewReady())
            return;
        const double notches = static_cast<int16_t>(keys) / static_cast<double>(WHEEL_DELTA);
        zoom(static_cast<float>(std::pow(1.0 / kZoomFactor, notches)));
        return;
    }
    default:
        return;
    }
}

// Starts a drag unless one is running. The middle button, or Ctrl with the left, moves the
// picture; the right button, or Shift with the left, spins it; otherwise the kind keeps its
// initial value. Ctrl is tested first and so wins over Shift.
void MWindow::panePress(MPlot& pane, UINT message, WPARAM keys, int x, int y) {
    if (drag_ || !viewReady())
        return;
    drag_ = std::make_unique<Drag>();
    Drag& d = *drag_;
    d.pane = &pane;
    d.startX = d.lastX = x;
    d.startY = d.lastY = y;
    if (message == WM_MBUTTONDOWN || (message == WM_LBUTTONDOWN && (keys & MK_CONTROL)))
        d.kind = Drag::Move;
    else if (message == WM_RBUTTONDOWN || (keys & MK_SHIFT))
        d.kind = Drag::Spin;
    // Windows numbers each button's up message one above its down message.
    d.upMessage = message + 1; // WM_xBUTTONUP
    // With the capture, moves and the release still reach this pane when the mouse is outside it.
    SetCapture(pane.HWindow);
}

// A move with a button held.
void MWindow::paneDrag(int x, int y) {
    Drag& d = *drag_;
    const int dx = x - d.lastX, dy = y - d.lastY;
    // Within the slack lastX and lastY stay at the start, so the first step beyond it covers the
    // whole way and no movement is lost. Once moved is set the slack no longer applies: coming
    // back to the start does not make the drag a click.
    if (!d.moved && std::abs(x - d.startX) <= kClickSlack && std::abs(y - d.startY) <= kClickSlack)
        return;
    if (!d.moved) {
        d.moved = true;
        // The choice is made once, at the start of the movement. The labels' setting is saved in
        // the Drag so that endDrag can put it back.
        if (PlotStyle.LabelAtoms != 0 && d.pane->LabelledPictureMs > kLabelledPictureLimitMs) {
            d.labelsHidden = true;
            d.savedLabels = PlotStyle.LabelAtoms;
            PlotStyle.LabelAtoms = 0;
        }
    }
    d.lastX = x;
    d.lastY = y;
    if (dx == 0 && dy == 0)
        return;
    // At least 1, so the divisions below cannot be by zero. In a pane 500 pixels wide, a drag of
    // 250 pixels is a quarter turn.
    const double width = std::max(1, d.pane->Frame.WCS.right - d.pane->Frame.WCS.left);
    switch (d.kind) {
    case Drag::Turn:
        // Across turns about the pane's vertical axis, up and down about its
        // horizontal one; the pane's width is half a turn.
        if (dx != 0)
            MainRotation *= TMatrix(2, static_cast<float>(-kPi * dx / width));
        if (dy != 0)
            MainRotation *= TMatrix(0, static_cast<float>(-kPi * dy / width));
        SetAngles();
        break;
    case Drag::Spin:
        MainRotation *= TMatrix(1, static_cast<float>(-kPi * dx / width));
        SetAngles();
        break;
    case Drag::Move: {
        const double scale = d.pane->Frame.Scale;
        if (!(scale > 0.0))
            return;
        // The shift in picture coordinates, back into the molecule's.
        TPoint shift(static_cast<float>(-dx / scale), 0.0f, static_cast<float>(dy / scale));
        // The transpose of a rotation matrix is its inverse, so this takes the shift from the
        // turned picture back to the molecule's axes, where ViewCentre lives. At a scale of 50
        // pixels per unit, 100 pixels to the right give a shift of -2 across: the centre goes left
        // and the picture follows the mouse to the right.
        TMatrix back(0.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                back.a[r][c] = MainRotation.a[c][r];
        shift.rotate(back);
        ViewCentre += shift;
        centreFrames();
        break;
    }
    }
    repaintPlots();
}

// With a pane given, ends the drag only if it began in that pane; with null, ends whichever is
// running. Does nothing when there is none.
void MWindow::endDrag(const MPlot* pane) {
    if (!drag_ || (pane && drag_->pane != pane))
        return;
    // drag_ is emptied before ReleaseCapture, which sends WM_CAPTURECHANGED before it returns: a
    // call of endDrag from within that message finds no drag and leaves at once.
    const std::unique_ptr<Drag> d = std::move(drag_);
    ReleaseCapture();
    if (d->labelsHidden) {
        PlotStyle.LabelAtoms = d->savedLabels;
        repaintPlots();
    }
}

void MWindow::paneHover(MPlot& pane, int x, int y) {
    if (!viewReady())
        return;
    // The half added to each coordinate aims at the middle of the pixel. A negative result means
    // no atom is there.
    int atom = pane.Atoms().atomAt(x + 0.5, y + 0.5);
    if (atom >= MainMolecule.nAtoms)
        atom = -1; // a picture of a frame with more atoms, not yet painted anew
    if (atom == hovered_)
        return; // nothing changes: no work
    // Remembered so that further moves over the same atom cost nothing. Leaving an atom passes an
    // empty text on, which takes its description off the status line.
    hovered_ = atom;
    const std::string text = atom >= 0 ? atomText(MainMolecule, atom) : std::string();
    showStatus(text);
    showTip(pane.HWindow, x, y, text);
}

// Clicking a selected atom removes it, and the others keep their order; a new one goes to the end.
// The order counts, since lines and measurements follow it. With four atoms selected, a click on a
// fifth is ignored.
void MWindow::paneClick(MPlot& pane, int x, int y) {
    const int atom = pane.Atoms().atomAt(x + 0.5, y + 0.5);
    if (atom < 0 || atom >= MainMolecule.nAtoms)
        return;
    const auto found = std::find(Selection.begin(), Selection.end(), atom);
    if (found != Selection.end())
        Selection.erase(found);
    else if (Selection.size() < 4)
        Selection.push_back(atom);
    else
        return;
    showStatus(hovered_ >= 0 ? atomText(MainMolecule, hovered_) : std::string());
    repaintPlots();
}

// Gives an empty string when there is nothing to measure: fewer than two atoms, no molecule, an
// index the molecule no longer has, or a value that is not a number. Callers take empty as "show
// nothing".
std::string MWindow::measureLine() const {
    const std::size_t n = Selection.size();
    if (n < 2 || !MoleculeLoaded)
        return std::string();
    std::vector<TPoint> points;
    for (int i : Selection) {
        if (i < 0 || i >= MainMolecule.nAtoms)
            return std::string();
        points.push_back(MainMolecule.Atoms[static_cast<std::size_t>(i)]);
    }
    const double v = measureValue(points);
    if (std::isnan(v))
        return std::string();
    std::string text = measureText(n, v);
    // During a vibration: the range over the cycle, from the mode and the amplitude.
    const std::size_t atoms = static_cast<std::size_t>(MainMolecule.nAtoms);
    // Displacement holds the modes one after another, each with one vector per atom. With 3 atoms,
    // mode 1 takes entries 3 to 5, and its atom 2 is at 1 * 3 + 2 = 5. The size tests make sure
    // that the whole block of the current mode is there and that the rest positions belong to a
    // molecule of this size.
    const std::size_t k = static_cast<std::size_t>(Vibro.CurrentMode);
    if (VibrationRest && VibrationRest->size() == atoms && Vibro.nModes > 0 &&
        Vibro.Displacement.size() >= (k + 1) * atoms) {
        std::vector<TPoint> rest, shift;
        for (int i : Selection) {
            rest.push_back((*VibrationRest)[static_cast<std::size_t>(i)]);
            shift.push_back(Vibro.Displacement[k * atoms + static_cast<std::size_t>(i)]);
        }
        const MeasureRange r = measureOverCycle(rest, shift, VibrationAmplitude);
        if (!std::isnan(r.low))
            text +=
                ", " + measureText(n, r.low) + " to " + measureText(n, r.high) + " over the cycle";
    }
    return text;
}

// Builds the whole line anew each time from the hover text, the measurement, the frame note and
// the displacement, leaving out empty parts and putting three spaces between the others.
void MWindow::showStatus(const std::string& hover) {
    if (!Status)
        return;
    std::string text = hover;
    const std::string measure = measureLine();
    if (!measure.empty()) {
        // Indexed by the number of selected atoms. A measurement exists only from two atoms on,
        // and paneClick stops at four, so the first two entries are just fillers.
        static const char* const kNames[] = {"", "", "Distance", "Angle", "Dihedral"};
        text += (text.empty() ? "" : "   ") + std::string(kNames[Selection.size()]) + " " + measure;
    }
    if (!frameNote().empty())
        text += (text.empty() ? "" : "   ") + frameNote();
    const std::string moving = displacementStatus(VibroStyle, Vibro, MainMolecule.nAtoms);
    if (!moving.empty())
        text += (text.empty() ? "" : "   ") + moving;
    Status->setText(text);
}

// Draws the rings, the dashed lines between successive atoms and the value into memory, whose top
// left corner lies at (left, top) of the pane; atom positions are shifted by that much.
void MWindow::drawSelection(MPlot& pane, HDC memory, int left, int top) const {
    if (Selection.empty())
        return;
    struct Place {
        double x, y, r;
    };
    std::vector<Place> places;
    for (int atom : Selection) {
        Place p{};
        if (atom >= MainMolecule.nAtoms || !pane.Atoms().placeOf(atom, p.x, p.y, p.r))
            return; // a hidden atom: nothing is drawn for the selection
        places.push_back(Place{p.x - left, p.y - top, p.r});
    }
    HPEN ringPen = CreatePen(PS_SOLID, kRingPen, kSelectionColor);
    HPEN dashes = CreatePen(PS_SOLID, 1, kMeasureColor);
    HPEN kept = SelectObject(memory, ringPen);
    for (const Place& p : places)
        ring(memory, p.x, p.y, p.r + kRingGap);
    SelectObject(memory, dashes);
    for (std::size_t i = 1; i < places.size(); ++i)
        dashedLine(memory, places[i - 1].x, places[i - 1].y, places[i].x, places[i].y);
    // A pen must not be deleted while it is selected into a device context, so the former one goes
    // back first. This is done before the early return below, so both pens are freed on that path
    // too.
    SelectObject(memory, kept);
    DeleteObject(ringPen);
    DeleteObject(dashes);
    std::vector<TPoint> points;
    for (int atom : Selection)
        points.push_back(MainMolecule.Atoms[static_cast<std::size_t>(atom)]);
    const double v = measureValue(points);
    if (std::isnan(v))
        return;
    const std::string value = latin1(measureText(points.size(), v));
    // The value stands a little right of and below the mean of the atoms' places on the screen.
    double cx = 0, cy = 0;
    for (const Place& p : places) {
        cx += p.x / static_cast<double>(places.size());
        cy += p.y / static_cast<double>(places.size());
    }
    const int oldMode = SetBkMode(memory, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(memory, kMeasureColor);
    TextOut(memory, static_cast<int>(std::lround(cx)) + kDash,
            static_cast<int>(std::lround(cy)) + kDash, value.c_str(),
            static_cast<int>(value.size()));
    SetTextColor(memory, oldColor);
    SetBkMode(memory, oldMode);
}
