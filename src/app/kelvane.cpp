#include "app/kelvane.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/readprogress.h"
#include "app/tools.h"
#include "app/vibphys.h"
#include "base/text.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/clipboard.h"
#include "platform/filedlg.h"
#include "platform/help.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/statefile.h"
#include "readers/filetype.h"
#include "readers/readxyz.h"
#include "scene/convert.h"
#include "scene/view.h"
#include "scene/windata.h"
#include "settings/util.h"
#include "ui/framebar.h"
#include "ui/statusbar.h"

int16_t MoleculeLoaded = 0;
TMatrix MainRotation(1.0f);
std::string FileName;
const char szHelpFileName[] = "kelvane.hlp";

// KELVANE_VERSION comes from the build (the project's version).

namespace {

// Client size the main window starts with.
constexpr int kStartWidth = 800;
constexpr int kStartHeight = 600;

// Palette height in every layout: room for all four buttons.
constexpr int kToolHeight = 4 * kToolWidth;

// The four-decimal pi of the rotation and stereo steps.
constexpr double kStepPi = 3.1415;

// Wildcard patterns of File Open by input type: the buffer's text while the
// dialog runs.
const char* const kFilePatterns[InputTypeCount] = {
    "*.xyz",
    "*.en*",
    "*.out",
    "*.out",
    "*.hess",
    "*.fchk",
    "*.molden",
    "*.out",
    "*.out",
    "*.out",
    "*.out",
    // The small-molecule block.
    "*.sdf",
    "*.mol2",
    "*.txyz",
    // End of the small-molecule block.
    "*.cif",
};
// The usual names of each input type, which the dialog's type list offers;
// each holds the type's pattern above.
const char* const kTypePatterns[InputTypeCount] = {
    "*.xyz",
    "*.pdb *.ent *.en*",
    "*.out *.log",
    "*.out",
    "*.hess",
    "*.fchk *.fch",
    "*.molden *.mold *.molden_normal_modes *.mol",
    "*.out",
    "*.out",
    "*.out *.log",
    "*.out",
    // The small-molecule block.
    "*.mol *.sdf *.sd",
    "*.mol2 *.ml2",
    "*.txyz *.arc",
    // End of the small-molecule block.
    "*.cif *.mmcif *.mcif",
};

constexpr const char* kCompressedPattern = "*.gz";

bool patternListed(const std::string& patterns, std::string_view pattern) {
    for (const std::string_view listed : text::words(patterns))
        if (listed == pattern)
            return true;
    return false;
}

// The dialog's type list: every input type's names together (chosen at
// start), then each type alone.
std::vector<TFileDialog::FileType> moleculeFileTypes() {
    std::vector<TFileDialog::FileType> types(1, {"All molecule files", std::string()});
    std::string all;
    for (int type = 0; type < InputTypeCount; ++type) {
        types.push_back({FileTypeNames[type], kTypePatterns[type]});
        // Each pattern once among all the types' (ORCA's output is named .out too).
        for (const std::string_view pattern : text::words(kTypePatterns[type]))
            if (!patternListed(all, pattern))
                all += (all.empty() ? "" : " ") + std::string(pattern);
    }
    // Every type may come gzip-compressed: its content, not its name, picks the reader.
    types.front().patterns = all + " " + kCompressedPattern;
    return types;
}

// The File menu's own items (Open, Save Picture, a separator, Exit) and the state file
// of its recent files.
constexpr int kFileMenuPopup = 0;
constexpr int kFileMenuItems = 4;
const char kRecentFileName[] = "recent";
// The main window's timer that lists the command line's file, and its delay: well after the
// first picture of a large file is on the screen.
constexpr UINT kRecentDelayMs = 1000;

// The recent files the state file holds: one path a line, newest first.
std::vector<std::string> readRecentFiles() {
    std::vector<std::string> files;
    const std::string text = readStateFile(kRecentFileName);
    std::size_t start = 0;
    while (start < text.size() && files.size() < static_cast<std::size_t>(kRecentFiles)) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            files.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return files;
}

// "&3 /home/ann/water.xyz": a "&" of the path shows as itself.
std::string recentFileText(int index, const std::string& path) {
    std::string text = "&" + std::to_string(index + 1) + " ";
    for (char c : path)
        text += c == '&' ? std::string("&&") : std::string(1, c);
    return text;
}

// Text lines and spacer lines of the About box: a text line is one blank,
// the text and blanks up to 49 characters.
std::string aboutLine(const std::string& text) {
    std::string line = " " + text;
    if (line.size() < 49)
        line.append(49 - line.size(), ' ');
    return line;
}

std::string aboutSpacer() {
    return std::string("\t\t    \t\t") + std::string(21, ' ');
}

std::string aboutText() {
    const std::string lines[] = {
        aboutSpacer(),
        aboutLine("Kelvane"),
        aboutLine("A desktop viewer for molecular structures"),
        aboutLine(std::string("Version ") + KELVANE_VERSION),
        aboutSpacer(),
        aboutLine("Shows XYZ, PDB and Gaussian output files"),
        aboutLine("as ball-and-stick pictures"),
        aboutSpacer(),
    };
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

// Runs a dialog modally through the application, which releases it.
int runDialog(TWindowsObject* owner, TWindowsObject* dialog) {
    if (TApplication* app = owner->GetApplication())
        return app->ExecDialog(dialog);
    int result = dialog->Execute();
    delete dialog;
    return result;
}

// Creates a child's window element at once; false (object deleted) when it
// cannot be created.
bool makeChild(TWindowsObject* owner, TWindowsObject* child) {
    if (TApplication* app = owner->GetApplication())
        return app->MakeWindow(child) != nullptr;
    if (child->Create())
        return true;
    delete child;
    return false;
}

// A paint without memory for its picture says so once for each molecule opened.
bool paintFailureShown = false;

struct StartSize {
    int width;
    int height;
};

// The start client size, made smaller in its proportions where the window
// with its frame (extraWidth, extraHeight) and the window manager's title
// bar and border would not fit on the screen's work area.
StartSize fitStartSize(int extraWidth, int extraHeight) {
    RECT area;
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0))
        return {kStartWidth, kStartHeight};
    const int roomWidth = (area.right - area.left) - extraWidth - 2 * GetSystemMetrics(SM_CXFRAME);
    const int roomHeight = (area.bottom - area.top) - extraHeight - GetSystemMetrics(SM_CYCAPTION) -
                           2 * GetSystemMetrics(SM_CYFRAME);
    const double scale = std::min({1.0, static_cast<double>(roomWidth) / kStartWidth,
                                   static_cast<double>(roomHeight) / kStartHeight});
    if (scale >= 1.0)
        return {kStartWidth, kStartHeight};
    return {std::max(0, static_cast<int>(kStartWidth * scale)),
            std::max(0, static_cast<int>(kStartHeight * scale))};
}

// Until a molecule is shown, the pane says what to do, centred on white.
constexpr char kEmptyPaneText[] = "Open a structure file with File, Open, or drop one here.";

void drawEmptyPane(HDC dc, const RECT& rc, const intArea& pane) {
    BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, 0, 0, WHITENESS);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    const COLORREF oldColor = SetTextColor(dc, RGB(96, 96, 96));
    TextOut(dc, (pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2, kEmptyPaneText, -1);
    SetTextColor(dc, oldColor);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
}

float scaleArea(float value, float factor) {
    return static_cast<float>(static_cast<double>(value) * static_cast<double>(factor));
}

// Which atoms keep their label at the frame's scale: those whose disc is at least as wide as
// the label's text. Empty when every atom keeps it (or labels are off).
std::vector<char> readableLabels(HDC dc, const TMolecule& molecule, const MPlotStyle& style,
                                 double scale) {
    std::vector<char> labelled;
    if (style.LabelAtoms == 0 || style.ShowAtoms == 0)
        return labelled;
    const std::size_t n = std::min(molecule.Atoms.size(),
                                   static_cast<std::size_t>(std::max<int>(0, molecule.nAtoms)));
    labelled.assign(n, 1);
    bool every = true;
    // Widths of the texts met so far, by their bytes (a label holds at most 7, a symbol 2).
    std::unordered_map<uint64_t, int> widths;
    for (std::size_t i = 0; i < n; ++i) {
        const TAtom& atom = molecule.Atoms[i];
        const char* text =
            atom.Label[0] != '\0' ? atom.Label : ChemistryInfo::symbolOf(atom.Element);
        const std::size_t length = strnlen(text, sizeof atom.Label);
        uint64_t key = 0;
        std::memcpy(&key, text, length);
        auto found = widths.find(key);
        if (found == widths.end())
            found = widths.emplace(key, LOWORD(GetTextExtent(dc, text, static_cast<int>(length))))
                        .first;
        const double disc = 2.0 * ChemistryInfo::vanDerWaalsRadiusOf(atom.Element) *
                            static_cast<double>(style.SphereFactor) * scale;
        if (disc < found->second) {
            labelled[i] = 0;
            every = false;
        }
    }
    if (every)
        labelled.clear();
    return labelled;
}

} // namespace

void DebugMessage(HWND owner, const char* text) {
    MessageBox(owner, text, "DEBUG", MB_OKCANCEL);
}

// ------------------------------------------------------------------ MPlot

MPlot::MPlot(TWindowsObject* parent) : TWindow(parent, nullptr), Rotation(0.0f) {
    Rotation = MainRotation;
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    OnMessage(WM_SIZE, &MPlot::WMSize);
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                         WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL})
        OnMessage(message, &MPlot::WMMouse);
}

const TScreenIndex& MPlot::Atoms() {
    if (atomsStale_) {
        atomsStale_ = false;
        if (auto* main = dynamic_cast<MWindow*>(Parent))
            atoms_.build(MainMolecule, main->PlotStyle, pictureRotation_, pictureFrame_);
    }
    return atoms_;
}

void MPlot::GetWindowClass(WNDCLASS& wc) {
    TWindow::GetWindowClass(wc);
    wc.style |= CS_DBLCLKS;
}

void MPlot::WMMouse(TMessage& msg) {
    if (auto* main = dynamic_cast<MWindow*>(Parent))
        main->paneMouse(*this, msg);
}

MPlot::~MPlot() = default;

// The low word is the new client width and the high word the height. The scale is not updated
// here, since Shape2Screen recomputes it at each paint.
void MPlot::WMSize(TMessage& msg) {
    Frame.setWCS(0, 0, static_cast<int16_t>(msg.LP.Lo), static_cast<int16_t>(msg.LP.Hi));
}

void MPlot::Paint(HDC dc, PAINTSTRUCT& ps) {
    UserPaint(dc, ps.rcPaint);
}

void MPlot::UserPaint(HDC dc, const RECT& rc) {
    if (!MoleculeLoaded) {
        drawEmptyPane(dc, rc, Frame.WCS);
        return;
    }
    auto* main = dynamic_cast<MWindow*>(Parent);
    if (!main)
        return;
    if (MainMolecule.nAtoms <= 0) {
        // File Open never shows a molecule without atoms; should there be
        // none, the pane shows an empty picture, not the last one.
        BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, 0, 0,
               WHITENESS);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    bool outOfMemory = false;
    ++Pictures;
    atoms_.clear();
    // The selection is drawn over the picture through the frame it was drawn with.
    pictureRotation_ = Rotation;
    pictureFrame_ = Frame;
    pictureFrame_.setScale();
    atomsStale_ = true;
    const bool drawn = paintMolecule(
        dc, rc, Frame, Rotation, main->PlotStyle, WHITENESS, &outOfMemory,
        [&](HDC memory) { main->drawSelection(*this, memory, rc.left, rc.top); },
        &main->VibroStyle);
    if (!drawn) {
        atomsStale_ = false;
        // A white pane, never the last picture. The want of memory is told
        // once for each molecule opened.
        if (outOfMemory && !paintFailureShown) {
            paintFailureShown = true;
            MessageBox(main->HWindow, "Not enough memory to draw the molecule", "Kelvane",
                       MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    if (main->PlotStyle.LabelAtoms != 0)
        LabelledPictureMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
}

bool paintMolecule(HDC dc, const RECT& rc, MFrame& frame, const TMatrix& rotation,
                   const MPlotStyle& style, DWORD fill, bool* outOfMemory,
                   const std::function<void(HDC memory)>& over, const MVibroStyle* vibration) {
    frame.setScale();
    const std::vector<char> labelled =
        readableLabels(dc, MainMolecule, style, static_cast<double>(frame.Scale));
    std::vector<TPoint> vectors;
    ShapeArrows arrows;
    const bool withArrows = vibration && vibration->Arrows == 1 &&
                            MainMolecule.Atoms.size() ==
                                static_cast<std::size_t>(std::max<int>(MainMolecule.nAtoms, 0)) &&
                            arrowVectors(*vibration, Vibro, MainMolecule.nAtoms, vectors);
    if (withArrows) {
        arrows.vectors = &vectors;
        arrows.width = vibration->ArrowWidth;
        arrows.color = vibration->ArrowColor;
    }
    // Drawn on pixels, the list may leave out what nearer spheres hide; a recording keeps
    // every shape.
    const TPictureView view{frame, rc};
    TShape* list = Molecule2Shape(
        MainMolecule, style, rotation, outOfMemory, labelled.empty() ? nullptr : &labelled,
        withArrows ? &arrows : nullptr, RecordedDrawings(dc) == nullptr ? &view : nullptr);
    if (!list) {
        BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, 0, 0, fill);
        return false;
    }
    Shape2Screen(dc, rc, frame, list, fill, over);
    list->delete_list();
    return true;
}

void stereoRotations(const TMatrix& main, float stereoAngle, TMatrix& left, TMatrix& right) {
    const float a = static_cast<float>(static_cast<double>(stereoAngle) / 180.0 * kStepPi);
    left = main;
    left *= TMatrix(2, a);
    right = main;
    right *= TMatrix(2, -a);
}

void Shape2Screen(HDC dc, const RECT& rc, MFrame& frame, const TShape* list, DWORD fill,
                  const std::function<void(HDC memory)>& over) {
    const int w = std::max(0, rc.right - rc.left);
    const int h = std::max(0, rc.bottom - rc.top);
    if (RecordedDrawings(dc) != nullptr) {
        // A recording keeps the drawings themselves: drawn straight onto it, rc at its origin.
        BitBlt(dc, 0, 0, w, h, nullptr, 0, 0, fill);
        frame.setScale();
        CurrentWindow::DC = dc;
        CurrentWindow::Frame = frame;
        CurrentWindow::rc = rc;
        list->draw_list();
        if (over)
            over(dc);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    CurrentWindow::DC = memory;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HBITMAP kept = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, nullptr, 0, 0, fill);
    frame.setScale();
    CurrentWindow::Frame = frame;
    CurrentWindow::rc = rc;
    list->draw_list();
    if (over)
        over(memory);
    BitBlt(dc, rc.left, rc.top, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, kept);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

HBITMAP DuplicateBitmap(HWND window, const RECT& r) {
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    // An area turned inside out, as from a very small window, counts as width or height 0.
    const int w = std::max(0, r.right - r.left);
    const int h = std::max(0, r.bottom - r.top);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HBITMAP kept = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    // Frees the bitmap from the dc, so that the caller can hand it to the clipboard or delete it.
    SelectObject(memory, kept);
    ReleaseDC(window, dc);
    DeleteDC(memory);
    return bitmap;
}

// ---------------------------------------------------------------- MWindow

MWindow::MWindow(TWindowsObject* parent, const char* title) : TWindow(parent, title) {
    AssignMenu("MOLECULE_COMMANDS");
    MoleculeLoaded = 0;
    Tools = new MTools(this);
    Plot[0] = new MPlot(this);
    Stereo = 0;
    const SettingsFile settings; // read once for the four loads
    PlotStyle.getFile();
    VibroStyle.getFile();
    FileParams.getFile();
    ChemistryInfo::getFile();

    OnCommand(CM_FILEOPEN, &MWindow::CMFileOpen);
    OnCommand(CM_SAVEPICTURE, &MWindow::CMSavePicture);
    OnCommand(CM_SAVEANIMATION, &MWindow::CMSaveAnimation);
    OnCommand(CM_EDITCOPY, &MWindow::CMEditCopy);
    OnCommand(CM_STEREO, &MWindow::CMStereo);
    OnCommand(CM_ZOOMIN, &MWindow::CMZoomIn);
    OnCommand(CM_ZOOMOUT, &MWindow::CMZoomOut);
    OnCommand(CM_CENTER, &MWindow::CMCenter);
    OnCommand(CM_FIT, &MWindow::CMFit);
    OnCommand(CM_ORIENT, &MWindow::CMOrient);
    for (UINT command : {CM_FIRSTFRAME, CM_PREVIOUSFRAME, CM_NEXTFRAME, CM_LASTFRAME})
        OnCommand(command, &MWindow::CMFrame);
    OnCommand(CM_READVIBRATION, &MWindow::CMReadVibration);
    OnCommand(CM_SELECTVIBRATION, &MWindow::CMSelectVibration);
    OnCommand(CM_VIBROOPTIONS, &MWindow::CMVibroOptions);
    OnCommand(CM_SPECTRUM, &MWindow::CMSpectrum);
    OnCommand(CM_INPUTOPTIONS, &MWindow::CMInputOptions);
    OnCommand(CM_PLOTOPTIONS, &MWindow::CMPlotOptions);
    OnCommand(CM_CHEMOPTIONS, &MWindow::CMChemOptions);
    OnCommand(CM_SAVEOPTIONS, &MWindow::CMSaveOptions);
    OnCommand(CM_HELPCONTENTS, &MWindow::CMHelp);
    OnCommand(CM_HELPSEARCH, &MWindow::CMHelpSearch);
    OnCommand(CM_HELPUSE, &MWindow::CMHelpUse);
    OnCommand(CM_ABOUT, &MWindow::CMAbout);
    OnCommand(CM_PRINT, &MWindow::CMPrint);
    OnCommand(CM_PRINTSETUP, &MWindow::CMPrintSetup);
    OnCommand(CM_DEBUG, &MWindow::CMDebug);
    OnMessage(WM_SIZE, &MWindow::WMSize);
    OnMessage(WM_ROTATE, &MWindow::IDRotate);
    OnMessage(WM_VIBRATE, &MWindow::IDVibrate);
    OnMessage(WM_DROPFILES, &MWindow::WMDropFiles);
    OnMessage(WM_KEYDOWN, &MWindow::WMKeyDown);
    OnMessage(WM_TIMER, &MWindow::WMTimer);
    for (int i = 0; i < kRecentFiles; ++i)
        OnCommand(CM_RECENTFILE1 + static_cast<UINT>(i), &MWindow::CMRecentFile);
    RecentFiles = readRecentFiles();
}

// The palette and the panes are child objects: the window tree deletes them
// (the destructor is in pointer.cpp).

BOOL MWindow::CanClose() {
    listLaterFile();
    WinHelp(HWindow, nullptr, HELP_QUIT, 0);
    return TRUE;
}

void MWindow::SetupWindow() {
    TWindow::SetupWindow();
    DragAcceptFiles(HWindow, TRUE);
    showRecentFiles();
    Status = std::make_unique<StatusBar>(HWindow);
    FrameBarHost frameHost;
    frameHost.go = [this](int k) { showFrame(k); };
    frameHost.playPause = [this] { playFrames(!Playing); };
    FrameControls = std::make_unique<FrameBar>(HWindow, std::move(frameHost));
}

void MWindow::GetWindowClass(WNDCLASS& wc) {
    // The base class fills in the defaults first; called later, it could overwrite the name and
    // icon set below. A missing icon is only reported and does not stop the window.
    TWindow::GetWindowClass(wc);
    wc.lpszClassName = "MWindow";
    wc.hIcon = LoadIcon(nullptr, "METHANE");
    if (!wc.hIcon)
        DebugMessage(nullptr, "METHANE icon failed ");
}

void MWindow::repaintWindow() {
    RECT rc;
    if (GetClientRect(HWindow, &rc))
        InvalidateRect(HWindow, &rc, FALSE);
}

void MWindow::repaintPlots() {
    for (int i = 0; i <= Stereo; ++i)
        if (Plot[i])
            InvalidateRect(Plot[i]->HWindow, nullptr, FALSE);
}

void MWindow::Size(int width, int height, int toolWidth, int toolHeight, int repaint) {
    // A client width of 800 with a palette of 32 leaves 768 for one pane, or 384 for each of two.
    const int16_t paneWidth =
        static_cast<int16_t>(static_cast<int16_t>(width - toolWidth) / (Stereo + 1));
    if (Tools)
        MoveWindow(Tools->HWindow, width - toolWidth, 0, toolWidth, toolHeight, TRUE);
    if (Plot[0])
        MoveWindow(Plot[0]->HWindow, 0, 0, paneWidth, height, repaint);
    if (Stereo == 1 && Plot[1])
        MoveWindow(Plot[1]->HWindow, paneWidth, 0, paneWidth, height, repaint);
}

void MWindow::WMSize(TMessage& msg) {
    Size(msg.LP.Lo, msg.LP.Hi, kToolWidth, kToolHeight, FALSE);
}

void MWindow::SetAngles() {
    for (int i = 0; i <= Stereo; ++i)
        if (Plot[i])
            Plot[i]->Rotation = MainRotation;
    if (Stereo != 0 && Plot[0] && Plot[1])
        stereoRotations(MainRotation, PlotStyle.StereoAngle, Plot[0]->Rotation, Plot[1]->Rotation);
    centreFrames();
}

void MWindow::CMFileOpen(TMessage&) {
    const int type = FileParams.Type;
    FileName = isInputType(type) ? kFilePatterns[type] : "*";
    auto* dialog = new TFileDialog(this, SD_FILEOPEN, FileName);
    dialog->FileTypes = moleculeFileTypes();
    if (runDialog(this, dialog) != IDOK)
        return;
    // The content, not the type list or the input dialog, picks the reader.
    openFile(std::string(FileName));
}

bool MWindow::openFile(const std::string& path, bool listLater) {
    const int16_t keptType = FileParams.Type;
    const int type = inputTypeOfFile(path.c_str());
    if (isInputType(type))
        FileParams.Type = static_cast<int16_t>(type);
    // As after the file dialog: an absolute path, and its folder becomes the
    // current directory.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    FileName = error ? path : absolute.lexically_normal().string();
    if (std::filesystem::is_regular_file(FileName, error))
        std::filesystem::current_path(std::filesystem::path(FileName).parent_path(), error);
    if (!openMolecule(FileParams.Type)) {
        // The input type and the file of the molecule shown stay as they
        // were, so Vibration, Read still reads the file on show.
        FileParams.Type = keptType;
        if (MoleculeLoaded)
            FileName = ShownFile;
        return false;
    }
    ShownFile = FileName;
    if (listLater) {
        listLaterFile();
        LaterListed = FileName;
        SetTimer(HWindow, kRecentTimer, kRecentDelayMs, nullptr);
    } else {
        rememberFile(FileName);
    }
    return true;
}

void MWindow::CMRecentFile(TMessage& msg) {
    const WPARAM index = msg.WParam - CM_RECENTFILE1;
    if (msg.WParam < CM_RECENTFILE1 || index >= RecentFiles.size())
        return;
    const std::string path = RecentFiles[index];
    std::error_code error;
    if (!openFile(path) && !std::filesystem::is_regular_file(path, error))
        rememberFile(path, true);
}

void MWindow::listLaterFile() {
    if (LaterListed.empty())
        return;
    KillTimer(HWindow, kRecentTimer);
    const std::string path = std::move(LaterListed);
    LaterListed.clear();
    rememberFile(path);
}

void MWindow::WMTimer(TMessage& msg) {
    if (msg.WParam == kRecentTimer)
        listLaterFile();
    else if (msg.WParam == kFrameTimer)
        playNextFrame();
}

void MWindow::rememberFile(const std::string& path, bool forget) {
    listLaterFile(); // the list stays in the order of the opens
    // Read again: another window of the program may have opened files since.
    std::vector<std::string> files = readRecentFiles();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    // A name holding a line feed cannot be one line of the file.
    if (!forget && path.find('\n') == std::string::npos)
        files.insert(files.begin(), path);
    if (files.size() > static_cast<std::size_t>(kRecentFiles))
        files.resize(kRecentFiles);
    std::string text;
    for (const std::string& file : files)
        text += file + '\n';
    writeStateFile(kRecentFileName, text); // a list not written is no reason to stop an open
    RecentFiles = files;
    showRecentFiles();
}

void MWindow::showRecentFiles() {
    HMENU file = GetSubMenu(GetMenu(HWindow), kFileMenuPopup);
    if (!file)
        return;
    while (GetMenuItemCount(file) > kFileMenuItems)
        DeleteMenu(file, kFileMenuItems, MF_BYPOSITION);
    if (!RecentFiles.empty())
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    for (std::size_t i = 0; i < RecentFiles.size(); ++i)
        AppendMenu(file, MF_ENABLED, CM_RECENTFILE1 + static_cast<UINT>(i),
                   recentFileText(static_cast<int>(i), RecentFiles[i]).c_str());
}

void MWindow::WMDropFiles(TMessage& msg) {
    const UINT length = DragQueryFile(msg.WParam, 0, nullptr, 0);
    if (length == 0)
        return;
    std::string path(length + 1, '\0');
    DragQueryFile(msg.WParam, 0, path.data(), length + 1);
    path.resize(length);
    openFile(path);
}

bool readMoleculeFile(int type, const std::string& file, TMolecule& read, TFrames& frames,
                      std::string& reason) {
    ReadReport report;
    if (ReadMolecule(type, read, file.c_str(), report, frames) != ReadSuccess) {
        reason = report.text();
        return false;
    }
    if (read.nAtoms == 0) {
        reason = "The file holds no atoms";
        return false;
    }
    return true;
}

// A molecule of its own is read; MainMolecule is replaced only when that succeeds and gives
// atoms.
bool readIntoMainMolecule(int type, const std::string& file, std::string& reason, TFrames* frames) {
    TMolecule read;
    TFrames readFrames;
    if (!readMoleculeFile(type, file, read, readFrames, reason))
        return false;
    MainMolecule = std::move(read);
    if (frames)
        *frames = std::move(readFrames);
    return true;
}

std::string fileErrorText(const std::string& file, const std::string& reason) {
    return "File does not exist or it has a wrong format\n" + file + "\n" + reason;
}

bool MWindow::openMolecule(int type) {
    std::string reason;
    TMolecule read;
    TFrames frames;
    bool readOk = false;
    // A large file is read off the window's thread; cancelled, it changes nothing and says
    // nothing.
    if (!readWithProgress(HWindow, FileName,
                          [&] { readOk = readMoleculeFile(type, FileName, read, frames, reason); }))
        return false;
    if (!readOk) {
        // The molecule, its view, the title, menus and modes stay as they were.
        const std::string text = fileErrorText(FileName, reason);
        MessageBox(HWindow, text.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    MainMolecule = std::move(read);
    ++MoleculeReads;
    MoleculeLoaded = 1;
    // "Kelvane - water.xyz": the program, then the file shown.
    const std::string shown = std::filesystem::path(FileName).filename().string();
    SetWindowText(HWindow, (Title + " - " + shown).c_str());
    HMENU menu = GetMenu(HWindow);
    for (UINT command : {CM_READVIBRATION, CM_ZOOMIN, CM_ZOOMOUT, CM_CENTER, CM_EDITCOPY, CM_FIT,
                         CM_ORIENT, CM_SAVEPICTURE})
        EnableMenuItem(menu, command, MF_BYCOMMAND | MF_ENABLED);
    if (Tools)
        Tools->ButtonCount = 3;
    takeFrames(std::move(frames));
    Selection.clear();
    hovered_ = -1;
    if (PlotStyle.OrientOnOpen != 0)
        MainRotation = principalAxesRotation(MainMolecule);
    fit();
    showStatus();
    MainMolecule.PlaceBonds(ChemistryInfo::BondsFromFile != 0);
    paintFailureShown = false;
    repaintWindow();
    SetAngles();
    if (MainMolecule.bondLimitReached())
        MessageBox(HWindow, "The atoms lie too close together for all bonds to be shown", "Kelvane",
                   MB_OK | MB_ICONINFORMATION);
    return true;
}

void MWindow::CMEditCopy(TMessage&) {
    RECT rc;
    GetClientRect(HWindow, &rc);
    // Leaves out the palette column of 32 pixels and the pane's one-pixel border. For a client
    // width of 800 the right edge is 767, which is exclusive, so columns 1 to 766 are copied.
    const RECT r{1, 1, rc.right - 33, rc.bottom - 1};
    CopyToClipboard(r);
}

void MWindow::CopyToClipboard(const RECT& r) {
    HBITMAP bitmap = DuplicateBitmap(HWindow, r);
    if (!MoleculeLoaded) {
        // The panes show no picture yet, only the empty pane's text: the copy
        // is white.
        HDC memory = CreateCompatibleDC(nullptr);
        HBITMAP kept = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, nullptr, 0, 0, WHITENESS);
        SelectObject(memory, kept);
        DeleteDC(memory);
    }
    bool handedOver = false;
    if (OpenClipboard(HWindow) && EmptyClipboard()) {
        SetClipboardData(CF_BITMAP, bitmap); // takes the bitmap over in any case
        handedOver = true;
    }
    CloseClipboard();
    if (!handedOver)
        DeleteObject(bitmap);
}

void MWindow::CMStereo(TMessage&) {
    if (Stereo == 0) {
        auto* pane = new MPlot(this);
        if (!makeChild(this, pane))
            return; // no second pane: stay in normal view
        Stereo = 1;
        Plot[1] = pane;
        CheckMenuItem(GetMenu(HWindow), CM_STEREO, MF_BYCOMMAND | MF_CHECKED);
        Plot[1]->Frame = Plot[0]->Frame;
    } else {
        Stereo = 0;
        MPlot* pane = Plot[1];
        Plot[1] = nullptr;
        endDrag(pane); // a drag in the pane ends with it
        delete pane;   // its window element goes with it
        CheckMenuItem(GetMenu(HWindow), CM_STEREO, MF_BYCOMMAND | MF_UNCHECKED);
    }
    // The palette keeps room for all four buttons, as after a resize: sized
    // to the buttons shown now, it would hide the animation button that a
    // later Vibration Read adds.
    RECT rc;
    GetClientRect(HWindow, &rc);
    Size(rc.right, rc.bottom, kToolWidth, kToolHeight, TRUE);
    SetAngles();
    repaintWindow();
    // Paint both panes now, before the screen shows either: a pane resized
    // but not yet painted would show the old picture cut at its new border.
    UpdateWindow(HWindow);
}

void MWindow::CMZoomIn(TMessage&) {
    zoom(static_cast<float>(1.0 / 1.1));
}

void MWindow::CMZoomOut(TMessage&) {
    zoom(1.1f);
}

void MWindow::zoom(float f) {
    for (int i = 0; i <= Stereo; ++i) {
        if (!Plot[i])
            continue;
        // About the user area's centre, the view's centre.
        realArea& u = Plot[i]->Frame.UCS;
        const float cx = static_cast<float>((static_cast<double>(u.left) + u.right) / 2.0);
        const float cy = static_cast<float>((static_cast<double>(u.top) + u.bottom) / 2.0);
        u.left = scaleArea(u.left - cx, f) + cx;
        u.top = scaleArea(u.top - cy, f) + cy;
        u.right = scaleArea(u.right - cx, f) + cx;
        u.bottom = scaleArea(u.bottom - cy, f) + cy;
    }
    repaintWindow();
}

void MWindow::CMCenter(TMessage&) {
    const TPoint c = MainMolecule.CenterMass();
    MainMolecule.Move(c);
    FrameShift += c; // every frame moves with the one shown
    // The molecule's centre comes to the pane's centre, about which the
    // picture turns.
    ViewCentre = TPoint();
    centreFrames();
    repaintWindow();
}

void MWindow::IDRotate(TMessage& msg) {
    static int16_t RotationActive = 0;
    static int16_t RotationSavedLabels = 0;
    const int h = msg.WP.Hi;
    const int l = msg.WP.Lo;
    if (RotationActive == 0) {
        RotationActive = 1;
        RotationSavedLabels = PlotStyle.LabelAtoms;
        PlotStyle.LabelAtoms = 0;
    }
    if (h / 4 == 0) {
        RotationActive = 0;
        PlotStyle.LabelAtoms = RotationSavedLabels;
    } else {
        const int sign = 1 - 2 * l;
        const float angle =
            static_cast<float>(sign * static_cast<double>(PlotStyle.Angle) / 180.0 * kStepPi);
        MainRotation *= TMatrix(h % 4, angle);
        SetAngles();
    }
    repaintPlots();
}

void MWindow::CMSaveOptions(TMessage&) {
    // The three saves fill one copy of the file, which is written whole or not at all.
    SettingsFile settings;
    PlotStyle.putFile();
    FileParams.putFile();
    ChemistryInfo::putFile();
    settings.Save(HWindow);
}

void MWindow::CMHelp(TMessage&) {
    WinHelp(HWindow, "kelvane.hlp", HELP_CONTENTS, 0);
}

void MWindow::CMHelpSearch(TMessage&) {
    WinHelp(HWindow, "kelvane.hlp", HELP_PARTIALKEY, "");
}

void MWindow::CMHelpUse(TMessage&) {
    WinHelp(HWindow, "kelvane.hlp", HELP_HELPONHELP, 0);
}

void MWindow::CMAbout(TMessage&) {
    const std::string text = aboutText();
    MessageBox(HWindow, text.c_str(), "About", MB_OK);
}

void MWindow::CMPrint(TMessage&) {
    MessageBox(HWindow, "Sorry, Not implemented yet", "Kelvane", MB_OK);
}

void MWindow::CMPrintSetup(TMessage&) {
    MessageBox(HWindow, "Sorry, Not implemented yet", "Kelvane", MB_OK);
}

void MWindow::CMDebug(TMessage&) {}

// -------------------------------------------------------------------- MApp

void MApp::InitMainWindow() {
    MainWindow = new MWindow(nullptr, "Kelvane");
}

void MApp::InitInstance() {
    TApplication::InitInstance();
    if (!MainWindow || !MainWindow->HWindow)
        return;
    // The frame holds the menu bar above the client area. Only the size is
    // set: the windowing system places the window.
    RECT frame, client;
    HWND h = MainWindow->HWindow;
    if (GetWindowRect(h, &frame) && GetClientRect(h, &client)) {
        const int extraWidth = (frame.right - frame.left) - client.right;
        const int extraHeight = (frame.bottom - frame.top) - client.bottom;
        const StartSize size = fitStartSize(extraWidth, extraHeight);
        SetWindowPos(h, nullptr, 0, 0, size.width + extraWidth, size.height + extraHeight,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    if (auto* main = dynamic_cast<MWindow*>(MainWindow))
        if (lpCmdLine && lpCmdLine[0] != '\0')
            main->openFile(lpCmdLine, true);
}

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine, int cmdShow) {
    // Has to come first: the accelerators below and the main window's menu and icon are looked up
    // by name among the registered resources.
    RegisterProgramResources();
    MApp app("Kelvane Program ", instance, prevInstance, cmdLine, cmdShow);
    app.HAccTable = LoadAccelerators(instance, "MenuAccelerator");
    // A missing table is only reported; the program then runs without its keys.
    if (!app.HAccTable)
        DebugMessage(nullptr, "Accelerator Table failed ");
    app.Run();
    return app.Status;
}
