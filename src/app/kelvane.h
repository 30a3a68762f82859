#pragma once

// The application object, the main window with its commands, and the plot
// pane that shows the molecule.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/chemistr.h"
#include "model/frames.h"
#include "model/geometry.h"
#include "model/molecule.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"
#include "scene/frame.h"
#include "scene/pick.h"
#include "scene/shape.h"
#include "scene/view.h"
#include "settings/style.h"

class MTools;
class FrameBar;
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
// The frames of a file of several structures (keys only, and the frame bar).
constexpr UINT CM_FIRSTFRAME = 536;    // Ctrl+Home
constexpr UINT CM_PREVIOUSFRAME = 537; // Page Up
constexpr UINT CM_NEXTFRAME = 538;     // Page Down
constexpr UINT CM_LASTFRAME = 539;     // Ctrl+End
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
// Every structure of the file goes into frames, when given, replacing what it held only on
// success.
bool readIntoMainMolecule(int type, const std::string& file, std::string& reason,
                          TFrames* frames = nullptr);
// The same into read and frames, touching no global: safe on a worker thread.
bool readMoleculeFile(int type, const std::string& file, TMolecule& read, TFrames& frames,
                      std::string& reason);
// Half the width of the user area of the first view and of View, Fit: the
// molecule's bounding sphere (bound, found once by the caller: it is the
// longest step of a large first view) with its largest drawn sphere, and a
// margin.
float fitHalfWidth(const TSphereBound& bound, const TMolecule& molecule, const MPlotStyle& style);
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
    // The file of the command line (listLater) enters the recent list a moment
    // after start, not before the first picture (writing the list waits for
    // the disk); opening another file or closing lists it at once.
    bool openFile(const std::string& path, bool listLater = false);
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
    // The file openFile listed later, while it waits (the timer kRecentTimer runs).
    std::string LaterListed;
    void listLaterFile();
    // The main window's timers: kRecentTimer lists a file later, kFrameTimer plays frames.
    static constexpr UINT kRecentTimer = 1;
    static constexpr UINT kFrameTimer = 2;
    void WMTimer(TMessage& msg);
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
    // Frames (playback.cpp): the structures of the file shown, replaced by each successful
    // open; MainMolecule is frame CurrentFrame of them, with its bonds placed.
    TFrames Frames;
    int32_t CurrentFrame = 0;
    // What View, Center has taken off the positions since the open: each frame placed moves by
    // it too.
    TPoint FrameShift;
    // The frame the modes read belong to; -1 when they belong to none of the file shown (read
    // from another file, or none read): they are then used as before frames were known.
    int32_t VibroFrame = -1;
    // The bar under the panes for a file of several frames (nullptr until the window is set up).
    std::unique_ptr<FrameBar> FrameControls;
    bool Playing = false;
    // The frames of the file just opened, whose opening frame is on show: the bar shows them
    // when there are several; the modes belong to none of them yet.
    void takeFrames(TFrames frames);
    // Puts frame k on show with the view kept: its bonds placed as an open places them, the
    // measurements on their atoms (dropped when the frame lacks one), an animation stopped, the
    // modes' commands only on their frame. False, changing nothing, for no such frame.
    bool showFrame(int32_t k);
    // CM_FIRSTFRAME to CM_LASTFRAME.
    void CMFrame(TMessage& msg);
    // Plays the frames at up to kFramesPerSecond from the one shown (from the first when the
    // last is shown), or stops.
    void playFrames(bool play);
    // One tick of the frame timer while the frames play: the next frame, or the end of play.
    void playNextFrame();
    // Whether the modes may move the atoms shown: on their own frame, or tied to no frame.
    bool modesOnShow() const;
    // The palette's animation button and Save Animation for the frame shown.
    void showModesOfFrame();
    // What reading the frames left out, for the status bar.
    const std::string& frameNote() const { return Frames.Note; }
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
