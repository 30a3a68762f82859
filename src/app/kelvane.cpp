#include "app/kelvane.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/tools.h"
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
#include "readers/text.h"
#include "scene/convert.h"
#include "scene/windata.h"
#include "settings/util.h"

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
constexpr int kToolHeight = 4 * ToolWidth;

// The four-decimal pi of the rotation and stereo steps.
constexpr double kStepPi = 3.1415;

// Wildcard patterns of File Open by input type: the buffer's text while the
// dialog runs.
const char* const kFilePatterns[InputTypeCount] = {"*.xyz",  "*.en*",  "*.out",    "*.out",
                                                   "*.hess", "*.fchk", "*.molden", "*.out",
                                                   "*.out",  "*.out",  "*.out"};
// The usual names of each input type, which the dialog's type list offers;
// each holds the type's pattern above.
const char* const kTypePatterns[InputTypeCount] = {"*.xyz",
                                                   "*.pdb *.ent *.en*",
                                                   "*.out *.log",
                                                   "*.out",
                                                   "*.hess",
                                                   "*.fchk *.fch",
                                                   "*.molden *.mold *.molden_normal_modes *.mol",
                                                   "*.out",
                                                   "*.out",
                                                   "*.out *.log",
                                                   "*.out"};

bool PatternListed(const std::string& patterns, std::string_view pattern) {
    for (const std::string_view listed : text::words(patterns))
        if (listed == pattern)
            return true;
    return false;
}

// The dialog's type list: every input type's names together (chosen at
// start), then each type alone.
std::vector<TFileDialog::FileType> MoleculeFileTypes() {
    std::vector<TFileDialog::FileType> types(1, {"All molecule files", std::string()});
    std::string all;
    for (int type = 0; type < InputTypeCount; ++type) {
        types.push_back({FileTypeNames[type], kTypePatterns[type]});
        // Each pattern once among all the types' (ORCA's output is named .out too).
        for (const std::string_view pattern : text::words(kTypePatterns[type]))
            if (!PatternListed(all, pattern))
                all += (all.empty() ? "" : " ") + std::string(pattern);
    }
    types.front().patterns = all;
    return types;
}

// The File menu's own items (Open, a separator, Exit) and the state file
// of its recent files.
constexpr int kFileMenuPopup = 0;
constexpr int kFileMenuItems = 3;
const char kRecentFileName[] = "recent";

// The recent files the state file holds: one path a line, newest first.
std::vector<std::string> ReadRecentFiles() {
    std::vector<std::string> files;
    const std::string text = ReadStateFile(kRecentFileName);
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
std::string RecentFileText(int index, const std::string& path) {
    std::string text = "&" + std::to_string(index + 1) + " ";
    for (char c : path)
        text += c == '&' ? std::string("&&") : std::string(1, c);
    return text;
}

// Text lines and spacer lines of the About box: a text line is one blank,
// the text and blanks up to 49 characters.
std::string AboutLine(const std::string& text) {
    std::string line = " " + text;
    if (line.size() < 49)
        line.append(49 - line.size(), ' ');
    return line;
}

std::string AboutSpacer() {
    return std::string("\t\t    \t\t") + std::string(21, ' ');
}

std::string AboutText() {
    const std::string lines[] = {
        AboutSpacer(),
        AboutLine("Kelvane"),
        AboutLine("A desktop viewer for molecular structures"),
        AboutLine(std::string("Version ") + KELVANE_VERSION),
        AboutSpacer(),
        AboutLine("Shows XYZ, PDB and Gaussian output files"),
        AboutLine("as ball-and-stick pictures"),
        AboutSpacer(),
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
int RunDialog(TWindowsObject* owner, TWindowsObject* dialog) {
    if (TApplication* app = owner->GetApplication())
        return app->ExecDialog(dialog);
    int result = dialog->Execute();
    delete dialog;
    return result;
}

// Creates a child's window element at once; false (object deleted) when it
// cannot be created.
bool MakeChild(TWindowsObject* owner, TWindowsObject* child) {
    if (TApplication* app = owner->GetApplication())
        return app->MakeWindow(child) != nullptr;
    if (child->Create())
        return true;
    delete child;
    return false;
}

// A paint without memory for its picture says so once for each molecule opened.
bool paintFailureShown = false;

// The radius of the largest sphere the panes draw for the molecule, 0 when
// they draw none.
double LargestSphereRadius(const TMolecule& molecule, const MPlotStyle& style) {
    if (style.ShowAtoms == 0)
        return 0.0;
    double largest = 0.0;
    for (int i = 0; i < molecule.nAtoms; ++i) {
        const int element = molecule.Atoms[static_cast<size_t>(i)].Element;
        if (style.ShowHydrogens == 0 && element == 1)
            continue;
        largest =
            std::max(largest, static_cast<double>(ChemistryInfo::VanDerWaalsRadiusOf(element) *
                                                  style.SphereFactor));
    }
    return largest;
}

struct StartSize {
    int width;
    int height;
};

// The start client size, made smaller in its proportions where the window
// with its frame (extraWidth, extraHeight) and the window manager's title
// bar and border would not fit on the screen's work area.
StartSize FitStartSize(int extraWidth, int extraHeight) {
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

void DrawEmptyPane(HDC dc, const RECT& rc, const intArea& pane) {
    BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, 0, 0, WHITENESS);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    const COLORREF oldColor = SetTextColor(dc, RGB(96, 96, 96));
    TextOut(dc, (pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2, kEmptyPaneText, -1);
    SetTextColor(dc, oldColor);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
}

float ScaleArea(float value, float factor) {
    return static_cast<float>(static_cast<double>(value) * static_cast<double>(factor));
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
}

MPlot::~MPlot() = default;

void MPlot::WMSize(TMessage& msg) {
    Frame.setWCS(0, 0, static_cast<int16_t>(msg.LP.Lo), static_cast<int16_t>(msg.LP.Hi));
}

void MPlot::Paint(HDC dc, PAINTSTRUCT& ps) {
    UserPaint(dc, ps.rcPaint);
}

void MPlot::UserPaint(HDC dc, const RECT& rc) {
    if (!MoleculeLoaded) {
        DrawEmptyPane(dc, rc, Frame.WCS);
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
    bool outOfMemory = false;
    TShape* list = Molecule2Shape(MainMolecule, main->PlotStyle, Rotation, &outOfMemory);
    if (!list) {
        // Nothing to draw (atoms and bonds both off), or no memory for the
        // picture: a white pane, never the last picture. The want of memory is
        // told once for each molecule opened.
        BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, 0, 0,
               WHITENESS);
        if (outOfMemory && !paintFailureShown) {
            paintFailureShown = true;
            MessageBox(main->HWindow, "Not enough memory to draw the molecule", "Kelvane",
                       MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    Shape2Screen(dc, rc, Frame, list);
    list->delete_list();
}

void Shape2Screen(HDC dc, const RECT& rc, MFrame& frame, const TShape* list) {
    HDC memory = CreateCompatibleDC(dc);
    CurrentWindow::DC = memory;
    const int w = std::max(0, rc.right - rc.left);
    const int h = std::max(0, rc.bottom - rc.top);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HBITMAP kept = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, nullptr, 0, 0, WHITENESS);
    frame.setScale();
    CurrentWindow::Frame = frame;
    CurrentWindow::rc = rc;
    list->draw_list();
    BitBlt(dc, rc.left, rc.top, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, kept);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

HBITMAP DuplicateBitmap(HWND window, const RECT& r) {
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    const int w = std::max(0, r.right - r.left);
    const int h = std::max(0, r.bottom - r.top);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HBITMAP kept = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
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
    OnCommand(CM_EDITCOPY, &MWindow::CMEditCopy);
    OnCommand(CM_STEREO, &MWindow::CMStereo);
    OnCommand(CM_ZOOMIN, &MWindow::CMZoomIn);
    OnCommand(CM_ZOOMOUT, &MWindow::CMZoomOut);
    OnCommand(CM_CENTER, &MWindow::CMCenter);
    OnCommand(CM_READVIBRATION, &MWindow::CMReadVibration);
    OnCommand(CM_SELECTVIBRATION, &MWindow::CMSelectVibration);
    OnCommand(CM_VIBROOPTIONS, &MWindow::CMVibroOptions);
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
    for (int i = 0; i < kRecentFiles; ++i)
        OnCommand(CM_RECENTFILE1 + static_cast<UINT>(i), &MWindow::CMRecentFile);
    RecentFiles = ReadRecentFiles();
}

// The palette and the panes are child objects: the window tree deletes them.
MWindow::~MWindow() = default;

BOOL MWindow::CanClose() {
    WinHelp(HWindow, nullptr, HELP_QUIT, 0);
    return TRUE;
}

void MWindow::SetupWindow() {
    TWindow::SetupWindow();
    DragAcceptFiles(HWindow, TRUE);
    ShowRecentFiles();
}

void MWindow::GetWindowClass(WNDCLASS& wc) {
    TWindow::GetWindowClass(wc);
    wc.lpszClassName = "MWindow";
    wc.hIcon = LoadIcon(nullptr, "METHANE");
    if (!wc.hIcon)
        DebugMessage(nullptr, "METHANE icon failed ");
}

void MWindow::RepaintWindow() {
    RECT rc;
    if (GetClientRect(HWindow, &rc))
        InvalidateRect(HWindow, &rc, FALSE);
}

void MWindow::RepaintPlots() {
    for (int i = 0; i <= Stereo; ++i)
        if (Plot[i])
            InvalidateRect(Plot[i]->HWindow, nullptr, FALSE);
}

void MWindow::Size(int width, int height, int toolWidth, int toolHeight, int repaint) {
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
    Size(msg.LP.Lo, msg.LP.Hi, ToolWidth, kToolHeight, FALSE);
}

void MWindow::SetAngles() {
    for (int i = 0; i <= Stereo; ++i)
        if (Plot[i])
            Plot[i]->Rotation = MainRotation;
    if (Stereo == 0 || !Plot[0] || !Plot[1])
        return;
    const float a =
        static_cast<float>(static_cast<double>(PlotStyle.StereoAngle) / 180.0 * kStepPi);
    Plot[0]->Rotation *= TMatrix(2, a);
    Plot[1]->Rotation *= TMatrix(2, -a);
}

void MWindow::CMFileOpen(TMessage&) {
    const int type = FileParams.Type;
    FileName = IsInputType(type) ? kFilePatterns[type] : "*";
    auto* dialog = new TFileDialog(this, SD_FILEOPEN, FileName);
    dialog->FileTypes = MoleculeFileTypes();
    if (RunDialog(this, dialog) != IDOK)
        return;
    // The content, not the type list or the input dialog, picks the reader.
    OpenFile(std::string(FileName));
}

bool MWindow::OpenFile(const std::string& path) {
    const int16_t keptType = FileParams.Type;
    const int type = InputTypeOfFile(path.c_str());
    if (IsInputType(type))
        FileParams.Type = static_cast<int16_t>(type);
    // As after the file dialog: an absolute path, and its folder becomes the
    // current directory.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    FileName = error ? path : absolute.lexically_normal().string();
    if (std::filesystem::is_regular_file(FileName, error))
        std::filesystem::current_path(std::filesystem::path(FileName).parent_path(), error);
    if (!OpenMolecule(FileParams.Type)) {
        // The input type and the file of the molecule shown stay as they
        // were, so Vibration, Read still reads the file on show.
        FileParams.Type = keptType;
        if (MoleculeLoaded)
            FileName = ShownFile;
        return false;
    }
    ShownFile = FileName;
    RememberFile(FileName);
    return true;
}

void MWindow::CMRecentFile(TMessage& msg) {
    const WPARAM index = msg.WParam - CM_RECENTFILE1;
    if (msg.WParam < CM_RECENTFILE1 || index >= RecentFiles.size())
        return;
    const std::string path = RecentFiles[index];
    std::error_code error;
    if (!OpenFile(path) && !std::filesystem::is_regular_file(path, error))
        RememberFile(path, true);
}

void MWindow::RememberFile(const std::string& path, bool forget) {
    // Read again: another window of the program may have opened files since.
    std::vector<std::string> files = ReadRecentFiles();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    // A name holding a line feed cannot be one line of the file.
    if (!forget && path.find('\n') == std::string::npos)
        files.insert(files.begin(), path);
    if (files.size() > static_cast<std::size_t>(kRecentFiles))
        files.resize(kRecentFiles);
    std::string text;
    for (const std::string& file : files)
        text += file + '\n';
    WriteStateFile(kRecentFileName, text); // a list not written is no reason to stop an open
    RecentFiles = files;
    ShowRecentFiles();
}

void MWindow::ShowRecentFiles() {
    HMENU file = GetSubMenu(GetMenu(HWindow), kFileMenuPopup);
    if (!file)
        return;
    while (GetMenuItemCount(file) > kFileMenuItems)
        DeleteMenu(file, kFileMenuItems, MF_BYPOSITION);
    if (!RecentFiles.empty())
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    for (std::size_t i = 0; i < RecentFiles.size(); ++i)
        AppendMenu(file, MF_ENABLED, CM_RECENTFILE1 + static_cast<UINT>(i),
                   RecentFileText(static_cast<int>(i), RecentFiles[i]).c_str());
}

void MWindow::WMDropFiles(TMessage& msg) {
    const UINT length = DragQueryFile(msg.WParam, 0, nullptr, 0);
    if (length == 0)
        return;
    std::string path(length + 1, '\0');
    DragQueryFile(msg.WParam, 0, path.data(), length + 1);
    path.resize(length);
    OpenFile(path);
}

namespace {

// Reads FileName into a molecule of its own; MainMolecule is replaced only when that succeeds
// and gives atoms. Otherwise reason says why not.
bool ReadIntoMainMolecule(int type, std::string& reason) {
    TMolecule read;
    ReadReport report;
    if (ReadMolecule(type, read, FileName.c_str(), report) != ReadSuccess) {
        reason = report.text();
        return false;
    }
    if (read.nAtoms == 0) {
        reason = "The file holds no atoms";
        return false;
    }
    MainMolecule = std::move(read);
    return true;
}

} // namespace

bool MWindow::OpenMolecule(int type) {
    std::string reason;
    if (!ReadIntoMainMolecule(type, reason)) {
        // The molecule, its view, the title, menus and modes stay as they were.
        const std::string text =
            "File does not exist or it has a wrong format\n" + FileName + "\n" + reason;
        MessageBox(HWindow, text.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    ++MoleculeReads;
    MoleculeLoaded = 1;
    // "Kelvane - water.xyz": the program, then the file shown.
    const std::string shown = std::filesystem::path(FileName).filename().string();
    SetWindowText(HWindow, (Title + " - " + shown).c_str());
    HMENU menu = GetMenu(HWindow);
    for (UINT command : {CM_READVIBRATION, CM_ZOOMIN, CM_ZOOMOUT, CM_CENTER, CM_EDITCOPY})
        EnableMenuItem(menu, command, MF_BYCOMMAND | MF_ENABLED);
    if (Tools)
        Tools->ButtonCount = 3;
    // The first view frames the spheres, not only the atom centres.
    const float c = static_cast<float>((static_cast<double>(MainMolecule.OutsideRadius()) +
                                        LargestSphereRadius(MainMolecule, PlotStyle)) *
                                       1.2);
    for (int i = 0; i <= Stereo; ++i)
        if (Plot[i])
            Plot[i]->Frame.setUCS(-c, c, c, -c);
    MainMolecule.GenerateBonds();
    paintFailureShown = false;
    RepaintWindow();
    SetAngles();
    if (MainMolecule.bondLimitReached())
        MessageBox(HWindow, "The atoms lie too close together for all bonds to be shown", "Kelvane",
                   MB_OK | MB_ICONINFORMATION);
    return true;
}

void MWindow::CMEditCopy(TMessage&) {
    RECT rc;
    GetClientRect(HWindow, &rc);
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
        if (!MakeChild(this, pane))
            return; // no second pane: stay in normal view
        Stereo = 1;
        Plot[1] = pane;
        CheckMenuItem(GetMenu(HWindow), CM_STEREO, MF_BYCOMMAND | MF_CHECKED);
        Plot[1]->Frame = Plot[0]->Frame;
    } else {
        Stereo = 0;
        MPlot* pane = Plot[1];
        Plot[1] = nullptr;
        delete pane; // its window element goes with it
        CheckMenuItem(GetMenu(HWindow), CM_STEREO, MF_BYCOMMAND | MF_UNCHECKED);
    }
    // The palette keeps room for all four buttons, as after a resize: sized
    // to the buttons shown now, it would hide the animation button that a
    // later Vibration Read adds.
    RECT rc;
    GetClientRect(HWindow, &rc);
    Size(rc.right, rc.bottom, ToolWidth, kToolHeight, TRUE);
    SetAngles();
    RepaintWindow();
    // Paint both panes now, before the screen shows either: a pane resized
    // but not yet painted would show the old picture cut at its new border.
    UpdateWindow(HWindow);
}

void MWindow::CMZoomIn(TMessage&) {
    Zoom(static_cast<float>(1.0 / 1.1));
}

void MWindow::CMZoomOut(TMessage&) {
    Zoom(1.1f);
}

void MWindow::Zoom(float f) {
    for (int i = 0; i <= Stereo; ++i) {
        if (!Plot[i])
            continue;
        realArea& u = Plot[i]->Frame.UCS;
        u.left = ScaleArea(u.left, f);
        u.top = ScaleArea(u.top, f);
        u.right = ScaleArea(u.right, f);
        u.bottom = ScaleArea(u.bottom, f);
    }
    RepaintWindow();
}

void MWindow::CMCenter(TMessage&) {
    const TPoint c = MainMolecule.CenterMass();
    MainMolecule.Move(c);
    RepaintWindow();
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
    RepaintPlots();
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
    const std::string text = AboutText();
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
        const StartSize size = FitStartSize(extraWidth, extraHeight);
        SetWindowPos(h, nullptr, 0, 0, size.width + extraWidth, size.height + extraHeight,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    if (auto* main = dynamic_cast<MWindow*>(MainWindow))
        if (lpCmdLine && lpCmdLine[0] != '\0')
            main->OpenFile(lpCmdLine);
}

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine, int cmdShow) {
    RegisterProgramResources();
    MApp app("Kelvane Program ", instance, prevInstance, cmdLine, cmdShow);
    app.HAccTable = LoadAccelerators(instance, "MenuAccelerator");
    if (!app.HAccTable)
        DebugMessage(nullptr, "Accelerator Table failed ");
    app.Run();
    return app.Status;
}
