#pragma once

// The application object, the main window with its commands, and the plot
// pane that shows the molecule.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/chemistr.h"
#include "model/geometry.h"
#include "model/molecule.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"
#include "scene/frame.h"
#include "scene/pick.h"
#include "scene/shape.h"
#include "settings/style.h"

class MTools;
class StatusBar;
class SpectrumView;

// Messages the palette posts to the main window (word parameter in tools.h).
constexpr UINT WM_ROTATE = WM_USER + 10;  // 1034
constexpr UINT WM_VIBRATE = WM_USER + 11; // 1035

// Command numbers of the menu "MOLECULE_COMMANDS" and of the commands
// without a menu item.
constexpr UINT CM_FILEOPEN = 24330;
constexpr UINT CM_SAVEPICTURE = 513;
constexpr UINT CM_FILEEXIT = 24340; // the class library's exit response
constexpr UINT CM_EDITCOPY = 24321;
constexpr UINT CM_STEREO = 530;
constexpr UINT CM_ZOOMIN = 531;
constexpr UINT CM_ZOOMOUT = 532;
constexpr UINT CM_CENTER = 533;
constexpr UINT CM_FIT = 534;    // View, fit (Home)
constexpr UINT CM_ORIENT = 535; // View, Orient
constexpr UINT CM_READVIBRATION = 540;
constexpr UINT CM_SELECTVIBRATION = 541;
constexpr UINT CM_VIBROOPTIONS = 542;
constexpr UINT CM_SAVEANIMATION = 543;
constexpr UINT CM_SPECTRUM = 544;
constexpr UINT CM_INPUTOPTIONS = 521;
constexpr UINT CM_PLOTOPTIONS = 522;
constexpr UINT CM_CHEMOPTIONS = 523;
constexpr UINT CM_SAVEOPTIONS = 524;
constexpr UINT CM_HELPCONTENTS = 550;
constexpr UINT CM_HELPSEARCH = 555;
constexpr UINT CM_HELPUSE = 560;
constexpr UINT CM_ABOUT = 565;
constexpr UINT CM_PRINT = 510;
constexpr UINT CM_PRINTSETUP = 511;
constexpr UINT CM_DEBUG = 630;
// The File menu's recent files: CM_RECENTFILE1 + i opens entry i (0 first).
constexpr int kRecentFiles = 8;
constexpr UINT CM_RECENTFILE1 = 24351;

// Width of the palette column and of one of its buttons, in pixels.
constexpr int kToolWidth = 32;

// ------------------------------------------------------------ view state

// 1 once a structure file was read successfully; never goes back to 0.
extern int16_t MoleculeLoaded;
// The orientation of the picture; every pane's Rotation derives from it.
extern TMatrix MainRotation;
// The path buffer of File Open: the input type's wildcard pattern while the
// file dialog runs, the chosen path afterwards. Holds a path of any length,
// as chosen. Vibration Read opens the same path.
extern std::string FileName;
// The help file of the program.
extern const char szHelpFileName[];

// A message box with the text, caption "DEBUG" and OK and Cancel; the answer
// is ignored. owner may be null.
void DebugMessage(HWND owner, const char* text);

// -------------------------------------------------------------- plot pane

// A bordered child window that draws the molecule through its own frame and
// rotation, composing the picture off-screen at every paint.
class MPlot : public TWindow {
public:
    explicit MPlot(TWindowsObject* parent);
    ~MPlot() override;

    MFrame Frame;     // user area -> client area; WCS kept equal to the client area
    TMatrix Rotation; // molecule -> picture coordinates for this pane

    // Where the last picture put the atoms, for pointing at them: built from
    // the picture's rotation and frame when first asked for after a paint,
    // so that a drag's pictures do not pay for it.
    const TScreenIndex& Atoms();
    // Pictures drawn so far, and how long the last one with labels took.
    unsigned long Pictures = 0;
    double LabelledPictureMs = 0.0;

    // Double clicks come as WM_LBUTTONDBLCLK.
    void GetWindowClass(WNDCLASS& wc) override;
    void Paint(HDC dc, PAINTSTRUCT& ps) override;
    // Draws the molecule into rc (pane pixels); nothing before a file is read.
    virtual void UserPaint(HDC dc, const RECT& rc);
    void WMSize(TMessage& msg);
    // Every mouse message of the pane goes to the main window (paneMouse).
    void WMMouse(TMessage& msg);

private:
    TScreenIndex atoms_;
    bool atomsStale_ = true;
    TMatrix pictureRotation_; // of the last picture
    MFrame pictureFrame_;
};

// Draws the list into rc of dc through one off-screen bitmap of rc's size,
// first filled by fill (WHITENESS, or BLACKNESS for the second drawing of a
// picture with a transparent background); frame's Scale is recomputed first.
// over, when given, then draws on top of the picture into the same bitmap,
// with the pane's pixel (x, y) at (x - rc.left, y - rc.top). On a recording surface the
// drawings go straight onto it, the pane's pixel (x, y) at (x - rc.left, y - rc.top) too.
void Shape2Screen(HDC dc, const RECT& rc, MFrame& frame, const TShape* list, DWORD fill = WHITENESS,
                  const std::function<void(HDC memory)>& over = {});
// What a pane shows of the molecule in rc of dc, drawn through frame and
// rotation with the style: the panes and every saved picture draw through
// this. Nothing to draw (atoms and bonds both off), or no memory for the
// picture (outOfMemory set), fills rc with fill and gives false. Labels only
// where their atom's disc is as wide as their text; over as for Shape2Screen.
// With vibration given and its Arrows on, the current mode of Vibro is drawn as arrows
// (arrowVectors).
bool paintMolecule(HDC dc, const RECT& rc, MFrame& frame, const TMatrix& rotation,
                   const MPlotStyle& style, DWORD fill, bool* outOfMemory,
                   const std::function<void(HDC memory)>& over = {},
                   const MVibroStyle* vibration = nullptr);
// The File Error box's text for a structure file that cannot be shown.
std::string fileErrorText(const std::string& file, const std::string& reason);
// Reads the structure file as input type `type` into MainMolecule (its bonds
// not yet found); false with the reason, MainMolecule left as it was, when it
// cannot be read or holds no atoms.
bool readIntoMainMolecule(int type, const std::string& file, std::string& reason);
// Half the width of the user area of the first view and of View, Fit: the
// molecule's bounding sphere with its largest drawn sphere, and a margin.
float fitHalfWidth(const TMolecule& molecule, const MPlotStyle& style);
// The user area u moved, its size kept, so that it is centred on centre as a
// pane turned by rotation shows it.
realArea areaAbout(const realArea& u, const TPoint& centre, const TMatrix& rotation);
// The rotations of the two stereo panes from the main one, turned apart by
// the stereo angle in degrees.
void stereoRotations(const TMatrix& main, float stereoAngle, TMatrix& left, TMatrix& right);
// A new bitmap holding what the window shows in r (client coordinates),
// child windows included; the caller owns it.
HBITMAP DuplicateBitmap(HWND window, const RECT& r);

// ------------------------------------------------------------ main window

class MWindow : public TWindow {
public:
    MWindow(TWindowsObject* parent, const char* title);
    ~MWindow() override;

    int16_t Stereo = 0; // panes in use: Stereo + 1
    ChemistryInfo Chemistry;
    MTools* Tools = nullptr; // child window, owned through the window tree
    MPlot* Plot[2] = {nullptr, nullptr};
    MPlotStyle PlotStyle;
    MVibroStyle VibroStyle;
    FileParameters FileParams;

    // Asks the help viewer to quit; always TRUE. Writes no setting.
    BOOL CanClose() override;
    // Creates the children; the window takes files dropped on it.
    void SetupWindow() override;
    // The defaults, then the icon "METHANE".
    void GetWindowClass(WNDCLASS& wc) override;

    // File
    void CMFileOpen(TMessage& msg);
    // File, Save Picture: the panes' picture as a file (picture.cpp).
    void CMSavePicture(TMessage& msg);
    // Reads FileName as input type `type` into MainMolecule and shows it,
    // with the file's name in the title. A file that cannot be read, or
    // holds no atoms, changes nothing: one message box, with the file's
    // name and the reason, and false.
    bool openMolecule(int type);
    // Opens a file (chosen in File Open, named on the command line, dropped)
    // with the input type its content shows: that type becomes
    // FileParams.Type, as if chosen in the input dialog. Content of no known
    // type is read as FileParams.Type.
    // A failed open leaves FileParams.Type as it was, and FileName naming
    // the file shown (ShownFile) while a molecule is shown.
    bool openFile(const std::string& path);
    std::string ShownFile;
    // How many times MainMolecule has been replaced by a read: an animation
    // tells by it that the molecule was replaced during a press.
    uint32_t MoleculeReads = 0;
    // A file dropped on the window opens as by openFile (the first of several).
    void WMDropFiles(TMessage& msg);
    // The files last opened, newest first, at most kRecentFiles, kept in the
    // state file "recent" (one path a line) and listed by the File menu after
    // its own items as "&1 path" to "&8 path" (keys Alt+1 to Alt+8).
    std::vector<std::string> RecentFiles;
    // Opens entry WParam - CM_RECENTFILE1 by openFile; a file no longer
    // there leaves the list after the File Error box.
    void CMRecentFile(TMessage& msg);
    // Puts path first in the list, or takes it out (forget), and writes the
    // list; the File menu shows it anew.
    void rememberFile(const std::string& path, bool forget = false);
    void showRecentFiles();
    // Edit
    void CMEditCopy(TMessage& msg);
    // View
    void CMStereo(TMessage& msg);
    void CMZoomIn(TMessage& msg);
    void CMZoomOut(TMessage& msg);
    void CMCenter(TMessage& msg);
    // The picture centred on the molecule's bounding sphere and sized to
    // show it whole, its largest sphere included; the atoms stay (pointer.cpp).
    void CMFit(TMessage& msg);
    void fit();
    // The molecule's principal axes along the pane: the largest spread across,
    // the second up, the smallest in depth.
    void CMOrient(TMessage& msg);
    // Vibration (vibro.cpp)
    void CMReadVibration(TMessage& msg);
    void CMSelectVibration(TMessage& msg);
    void SelectVibration();
    // Vibration, Save Animation: one cycle of the current mode as a movie
    // (picture.cpp).
    void CMSaveAnimation(TMessage& msg);
    // Vibration, Spectrum: the spectrum window beside this one, made at the first use; a
    // mode chosen there becomes the current one and moves.
    void CMSpectrum(TMessage& msg);
    std::shared_ptr<SpectrumView> Spectrum;
    // Options (the dialogs in optcmds.cpp)
    void CMInputOptions(TMessage& msg);
    void CMPlotOptions(TMessage& msg);
    void CMChemOptions(TMessage& msg);
    void CMVibroOptions(TMessage& msg);
    void CMSaveOptions(TMessage& msg);
    // Help
    void CMHelp(TMessage& msg);
    void CMHelpSearch(TMessage& msg);
    void CMHelpUse(TMessage& msg);
    void CMAbout(TMessage& msg);
    // Commands without menu item or key
    void CMPrint(TMessage& msg);
    void CMPrintSetup(TMessage& msg);
    void CMDebug(TMessage& msg);
    // Palette messages
    void IDRotate(TMessage& msg);  // WM_ROTATE
    void IDVibrate(TMessage& msg); // WM_VIBRATE (vibro.cpp)

    // Each pane's Rotation from MainRotation, turned apart by the stereo
    // angle in stereo view; each pane's user area centred on ViewCentre.
    void SetAngles();
    // The point of the molecule shown at the panes' centre, about which the
    // picture turns and zooms.
    TPoint ViewCentre;
    void centreFrames();

    // Mouse and keys in the panes (pointer.cpp): drags turn, spin and move
    // the picture, the wheel zooms, a click selects an atom, a double click
    // centres the view on one; the keys turn, zoom, fit and clear.
    void paneMouse(MPlot& pane, TMessage& msg);
    void WMKeyDown(TMessage& msg);
    // Atoms selected by clicks, at most four, in the order clicked.
    std::vector<int> Selection;
    // The status bar under the panes (nullptr when it could not be made).
    std::unique_ptr<StatusBar> Status;
    // What the status bar shows of the selection: the value it measures,
    // with its range over the cycle while a vibration runs; empty for
    // fewer than two atoms.
    std::string measureLine() const;
    // Draws the selection's rings, dashed lines and value on a pane's
    // picture (into memory, where the pane's pixel (x, y) is at
    // (x - left, y - top)).
    void drawSelection(MPlot& pane, HDC memory, int left, int top) const;
    // The atoms at rest and the amplitude of a running vibration, for the
    // range of the value over the cycle.
    const std::vector<TAtom>* VibrationRest = nullptr;
    float VibrationAmplitude = 0.0f;
    void showStatus(const std::string& hover = std::string());
    // Puts a bitmap of what the client area shows in r on the clipboard.
    void CopyToClipboard(const RECT& r);
    // Lays out the palette (toolWidth x toolHeight at the right edge) and
    // the panes left of it.
    void Size(int width, int height, int toolWidth, int toolHeight, int repaint);
    void WMSize(TMessage& msg);

    // Marks the whole client area (children included) for repainting,
    // without erasing.
    void repaintWindow();
    // The same for the panes 0 to Stereo alone.
    void repaintPlots();
    // Multiplies each pane's user area by f (each product a float) about its
    // centre and repaints.
    void zoom(float f);

private:
    // A press of a mouse button in a pane and what it does while held.
    struct Drag {
        enum Kind { Turn, Spin, Move };
        MPlot* pane = nullptr;
        Kind kind = Turn;
        UINT upMessage = 0; // the release that ends it
        int startX = 0, startY = 0, lastX = 0, lastY = 0;
        bool moved = false; // beyond the click's slack
        bool labelsHidden = false;
        int16_t savedLabels = 0;
    };
    std::unique_ptr<Drag> drag_;
    int hovered_ = -1; // the atom under the cursor, -1 for none
    void paneHover(MPlot& pane, int x, int y);
    void panePress(MPlot& pane, UINT message, WPARAM keys, int x, int y);
    void paneDrag(int x, int y);
    // Ends a drag held in pane (any pane when null): labels back, capture released.
    void endDrag(const MPlot* pane = nullptr);
    void paneClick(MPlot& pane, int x, int y);
    void turnBy(int axis, double angle);
    bool viewReady() const;
};

// ------------------------------------------------------------ application

class MApp : public TApplication {
public:
    MApp(const char* name, HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine, int cmdShow)
        : TApplication(name, instance, prevInstance, cmdLine, cmdShow) {}

    // The main window: no parent, title "Kelvane".
    void InitMainWindow() override;
    // Creates and shows the main window with a client area of 800 x 600,
    // then opens the file the command line names, if any.
    void InitInstance() override;
};
