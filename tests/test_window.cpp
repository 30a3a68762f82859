// Windows, messages, painting, timer and capture, on real widgets (headless)
// and real pixels of the windows' backing images.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/widgets.h"
#include "platform/window.h"
#include "support/qt_main.h"

namespace {

// WM_PROBE_A and WM_PROBE_B are bound to Probe::Record. WM_USER + 12 must stay free of any
// binding, because ResponsesAreChosenByMessageAndCommandNumber sends it as the example of a
// message without a response.
constexpr UINT WM_PROBE_A = WM_USER + 10;
constexpr UINT WM_PROBE_B = WM_USER + 11;

// One log entry. The message field is usually the message number, but Probe also writes two
// markers of its own there: WM_CREATE from SetupWindow and 501 from Command501.
struct Event {
    std::string window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
using Log = std::vector<Event>;

// A window that records the messages it gets in a shared log.
class Probe : public TWindow {
public:
    // The log is held by reference and shared between a parent and its children, so one vector
    // shows the order in which different windows got their messages. It must outlive each Probe
    // that writes to it.
    Probe(TWindowsObject* parent, const char* name, Log& log, DWORD style = 0)
        : TWindow(parent, name), Name(name), Events(log) {
        // Zero means that the style TWindow chose stays in force; a test passes flags when it
        // needs a border, for example.
        if (style)
            Attr.Style = style;
        for (UINT m : {WM_SIZE, WM_TIMER, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
                       WM_RBUTTONDOWN, WM_RBUTTONUP, WM_DROPFILES, WM_PROBE_A, WM_PROBE_B,
                       WM_LBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN})
            OnMessage(m, &Probe::Record);
        // Commands 500 and 501 get different responses so that a test can tell which one ran.
        // Command 502 is left unbound on purpose, for the default case.
        OnCommand(500, &Probe::Record);
        OnCommand(501, &Probe::Command501);
    }
    // The counter belongs to the test and must outlive the probe. Without one nothing is counted,
    // which suits the probes that TearDown deletes.
    ~Probe() override {
        if (Destroyed)
            ++*Destroyed;
    }

    // WM_CREATE is not among the bound messages, so an entry with that number can come from here
    // alone. It is written after the base class has finished its own setup.
    void SetupWindow() override {
        TWindow::SetupWindow();
        Events.push_back({Name, WM_CREATE, 0, 0}); // marks when setup ran
    }
    // Counts the paint and keeps its update rectangle before any drawing, so both are right even
    // for a probe without an OnPaint hook, which draws nothing.
    void Paint(HDC dc, PAINTSTRUCT& ps) override {
        ++Paints;
        LastPaint = ps.rcPaint;
        if (OnPaint)
            OnPaint(dc, ps);
    }
    BOOL CanClose() override { return CloseAllowed; }
    // Replaces the style the base class filled in, with 0 by default. A test that wants CS_DBLCLKS
    // has to set ClassStyle before Create, since later changes do not pass through here for an
    // existing element.
    void GetWindowClass(WNDCLASS& wc) override {
        TWindow::GetWindowClass(wc);
        wc.style = ClassStyle;
    }
    UINT ClassStyle = 0;

    // The entry is pushed before After runs, so a hook finds its own message at the end of the
    // log. The result 77 differs from the 0 of an ignored message, and it is set before the hook,
    // which may still overwrite it.
    void Record(TMessage& msg) {
        Events.push_back({Name, msg.Message, msg.WParam, msg.LParam});
        msg.Result = 77;
        if (After)
            After(msg);
    }
    // Logs 501 in place of WM_COMMAND and skips the After hook, so an entry from here cannot be
    // mistaken for one from Record.
    void Command501(TMessage& msg) {
        Events.push_back({Name, 501, msg.WParam, msg.LParam});
        msg.Result = 501;
    }

    std::string Name;
    Log& Events;
    std::function<void(TMessage&)> After;
    std::function<void(HDC, PAINTSTRUCT&)> OnPaint;
    int Paints = 0;
    RECT LastPaint{0, 0, 0, 0};
    BOOL CloseAllowed = TRUE;
    int* Destroyed = nullptr;
};

// Keeps the order of the log and drops the other windows' entries, so that a test can compare one
// window's sequence as a whole.
std::vector<UINT> Messages(const Log& log, const std::string& window) {
    std::vector<UINT> result;
    for (const Event& e : log)
        if (e.window == window)
            result.push_back(e.message);
    return result;
}

// Each comparison yields a bool that adds 0 or 1 to the sum.
int Count(const Log& log, const std::string& window, UINT message) {
    int n = 0;
    for (const Event& e : log)
        n += e.window == window && e.message == message;
    return n;
}

// Reads the window's own image in its client coordinates. The alpha bits are forced on so the
// value compares equal to kWhite or kBlack; a window without an image gives 0, which matches
// neither.
QRgb Pixel(HWND h, int x, int y) {
    const QImage* image = WindowBackingImage(h);
    return image ? image->pixel(x, y) | 0xFF000000u : 0;
}

// kBlack has alpha bits and no colour bits, so tests also OR it into a pixel to make it opaque
// without changing its colour.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// The 2000 x 2000 area is larger than any window made here, so it is the clipping that decides
// what turns black. BLACKNESS reads no source, hence the null source surface.
void FillBlack(HDC dc, PAINTSTRUCT&) {
    BitBlt(dc, 0, 0, 2000, 2000, nullptr, 0, 0, BLACKNESS);
}

// GoogleTest builds a new fixture for each test, so Events starts empty and Top starts null each
// time.
class WindowTest : public ::testing::Test {
protected:
    // Top goes while Events still exists, since its probes write there. Deleting null does
    // nothing, so a test that deletes Top itself must set it to null or to a new window. The last
    // call works off what is still queued before the next test starts.
    void TearDown() override {
        delete Top;
        ProcessPendingMessages();
    }
    // A top-level window of 300 x 200 (client) with the given children made
    // by the caller between construction and Create.
    Probe* MakeTop() {
        // The old pointer is overwritten without a delete, so a test that calls MakeTop a second
        // time must have deleted the first window.
        Top = new Probe(nullptr, "top", Events);
        Top->Attr.W = 300;
        Top->Attr.H = 200;
        return Top;
    }
    Log Events;
    Probe* Top = nullptr;
};

// ------------------------------------------------------------ messages

TEST_F(WindowTest, PostedMessagesArriveLaterInTheOrderPosted) {
    // Trace of the queue: it holds A1 and B4 when the loop starts. The response to A1 appends B2
    // and A3 behind B4, which gives A1, B4, B2, A3.
    MakeTop();
    ASSERT_TRUE(Top->Create());
    ProcessPendingMessages();
    Events.clear();
    HWND h = Top->HWindow;
    // A response that posts: the posted messages wait until it has returned.
    size_t seenInside = 0;
    // The check on WParam == 1 keeps the reposted A3 from posting again, which would never end. A
    // seenInside of 1 means that only A1 itself was logged, so neither post was delivered from
    // inside the response.
    Top->After = [&](TMessage& msg) {
        if (msg.Message == WM_PROBE_A && msg.WParam == 1) {
            PostMessage(h, WM_PROBE_B, 2, 0);
            PostMessage(h, WM_PROBE_A, 3, 0);
            seenInside = Events.size();
        }
    };
    EXPECT_TRUE(PostMessage(h, WM_PROBE_A, 1, 0));
    EXPECT_TRUE(PostMessage(h, WM_PROBE_B, 4, 0));
    EXPECT_TRUE(Events.empty()) << "delivered before the poster returned";
    ProcessPendingMessages();
    ASSERT_EQ(Events.size(), 4u);
    EXPECT_EQ(seenInside, 1u);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_PROBE_A, 1}, {WM_PROBE_B, 4}, {WM_PROBE_B, 2}, {WM_PROBE_A, 3}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Events[i].message, expected[i].first) << i;
        EXPECT_EQ(Events[i].wParam, expected[i].second) << i;
    }
}

TEST_F(WindowTest, MessagesForAGoneWindowAreDroppedAndRefused) {
    MakeTop();
    int destroyed = 0;
    Probe* child = new Probe(Top, "child", Events);
    child->Destroyed = &destroyed;
    ASSERT_TRUE(Top->Create());
    ProcessPendingMessages();
    Events.clear();
    // The handle is copied now because child->HWindow can no longer be read after the delete.
    HWND h = child->HWindow;
    EXPECT_TRUE(PostMessage(h, WM_PROBE_A, 1, 0));
    delete child; // the queued message now has no receiver
    EXPECT_EQ(destroyed, 1);
    ProcessPendingMessages();
    EXPECT_TRUE(Events.empty());
    // Posting to a dead handle fails at once, while the message queued before the delete was
    // dropped silently in the loop. SendMessage has no failure flag and answers 0.
    EXPECT_FALSE(PostMessage(h, WM_PROBE_A, 1, 0));
    EXPECT_EQ(SendMessage(h, WM_PROBE_A, 1, 0), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(nullptr, WM_PROBE_A, 1, 0));
}

TEST_F(WindowTest, ResponsesAreChosenByMessageAndCommandNumber) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    ProcessPendingMessages();
    struct Case {
        UINT message;
        WPARAM wParam;
        UINT recorded; // 0: nothing recorded
        LRESULT result;
    };
    // The result tells the responses apart: 77 comes from Record, 501 from Command501 and 0 from
    // the default handling. Command 500 is logged as WM_COMMAND because Record stores the message
    // number and not the command number.
    const Case cases[] = {
        {WM_COMMAND, 500, WM_COMMAND, 77}, // bound command
        {WM_COMMAND, 501, 501, 501},       // another command, another response
        {WM_COMMAND, 502, 0, 0},           // unbound command: default, ignored
        {WM_PROBE_A, 7, WM_PROBE_A, 77},   // bound message
        {WM_USER + 12, 7, 0, 0},           // unbound message: default, ignored
    };
    for (const Case& c : cases) {
        // The log is emptied for each row so that the size check sees this row's message alone.
        // SendMessage delivers before it returns, so no loop has to run in between.
        Events.clear();
        LRESULT result = SendMessage(Top->HWindow, c.message, c.wParam, 0);
        EXPECT_EQ(result, c.result) << c.message << " " << c.wParam;
        if (c.recorded) {
            ASSERT_EQ(Events.size(), 1u) << c.message << " " << c.wParam;
            EXPECT_EQ(Events[0].message, c.recorded);
        } else {
            EXPECT_TRUE(Events.empty()) << c.message << " " << c.wParam;
        }
    }
}

TEST_F(WindowTest, MessageRecordSplitsItsParameters) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    TMessage seen;
    // The whole record is copied, so its fields can be checked after SendMessage has returned.
    Top->After = [&](TMessage& msg) { seen = msg; };
    SendMessage(Top->HWindow, WM_PROBE_A, 0x0601, MAKELONG(0x1234, 0xFEDC));
    EXPECT_EQ(seen.Receiver, Top->HWindow);
    EXPECT_EQ(seen.Message, WM_PROBE_A);
    // WP splits into bytes, 0x0601 into 0x01 and 0x06, whereas LP splits into 16-bit words. 0xFEDC
    // has its top bit set and must come back as 65244; a signed word would give -292 and fail the
    // comparison.
    EXPECT_EQ(seen.WP.Lo, 0x01);
    EXPECT_EQ(seen.WP.Hi, 0x06);
    EXPECT_EQ(seen.LP.Lo, 0x1234);
    EXPECT_EQ(seen.LP.Hi, 0xFEDC);
}

// ------------------------------------------------- creation and layout

TEST_F(WindowTest, ChildrenAreCreatedSetUpAndDestroyedWithTheirParent) {
    MakeTop();
    int destroyed = 0;
    Probe* a = new Probe(Top, "a", Events);
    Probe* b = new Probe(Top, "b", Events, WS_CHILD | WS_VISIBLE | WS_BORDER);
    // Both children share one counter, so it has to read 2 once the parent has been deleted.
    a->Destroyed = b->Destroyed = &destroyed;
    // Constructing a child under a parent without an element creates nothing yet; the parent's
    // Create makes the elements of its children.
    EXPECT_EQ(a->HWindow, nullptr);
    ASSERT_TRUE(Top->Create());
    ASSERT_NE(a->HWindow, nullptr);
    ASSERT_NE(b->HWindow, nullptr);
    EXPECT_EQ(GetParent(a->HWindow), Top->HWindow);
    EXPECT_EQ(GetParent(Top->HWindow), nullptr);
    EXPECT_EQ(GetWindowObject(b->HWindow), b);
    // The children exist (and are set up) before the parent's first size
    // message, which is sent once, with the client size.
    std::vector<UINT> top = Messages(Events, "top");
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], WM_CREATE);
    EXPECT_EQ(top[1], WM_SIZE);
    EXPECT_EQ(Count(Events, "a", WM_CREATE), 1);
    RECT rc;
    ASSERT_TRUE(GetClientRect(Top->HWindow, &rc));
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(rc.bottom, 200);
    // The last entry of the shared log is the parent's size message, so it came after whatever the
    // children logged. The width is in the low word and the height in the high word.
    EXPECT_EQ(Events.back().lParam, MAKELONG(300, 200));

    // Copies of the handles, since the objects holding them are gone after the next line.
    HWND ha = a->HWindow, hb = b->HWindow, ht = Top->HWindow;
    delete Top;
    // Keeps TearDown from deleting the window a second time.
    Top = nullptr;
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_FALSE(IsWindow(hb));
    EXPECT_FALSE(IsWindow(ht));
}

TEST_F(WindowTest, ChildMadeLaterIsCreatedAtOnceAndCanGoAlone) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    int destroyed = 0;
    Probe* later = new Probe(Top, "later", Events, WS_CHILD | WS_VISIBLE | WS_BORDER);
    later->Destroyed = &destroyed;
    // MakeWindow hands back the object it was given when the creation worked. The parent already
    // has its element here, so the child gets one without another Create on the parent.
    ASSERT_EQ(Top->GetApplication()->MakeWindow(later), later);
    ASSERT_NE(later->HWindow, nullptr);
    ASSERT_EQ(Top->Children().size(), 1u);

    // DestroyWindow takes the element, the object stays with its parent.
    HWND h = later->HWindow;
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_EQ(later->HWindow, nullptr);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(Top->Children().size(), 1u);
    // The same object can get a new element after DestroyWindow, because its attributes live in
    // the object and not in the element.
    EXPECT_TRUE(later->Create());
    // ShutDownWindow takes both.
    later->ShutDownWindow();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(Top->Children().empty());

    // A child of a parent without element cannot be made.
    Probe orphanParent(nullptr, "p", Events);
    // orphanParent was never created and has no element, so its child has nothing to be placed in.
    // The child is deleted along with its parent at the end of the test.
    Probe* orphan = new Probe(&orphanParent, "orphan", Events);
    EXPECT_FALSE(orphan->Create());
}

TEST_F(WindowTest, MoveWindowPlacesChildrenAndSendsTheirClientSize) {
    MakeTop();
    Probe* plain = new Probe(Top, "plain", Events);
    Probe* framed = new Probe(Top, "framed", Events, WS_CHILD | WS_VISIBLE | WS_BORDER);
    ASSERT_TRUE(Top->Create());
    ProcessPendingMessages();
    struct Case {
        Probe* child;
        int x, y, w, h;
        int clientW, clientH;
    };
    const Case cases[] = {
        {plain, 10, 20, 100, 50, 100, 50},
        {framed, 150, 5, 100, 60, 98, 58}, // the border takes one pixel each side
        {framed, 150, 5, -7, 60, 0, 58},   // a negative size is empty
        {plain, 0, 0, 0, 0, 0, 0},
    };
    // The size message must be in the log as soon as MoveWindow returns, since no loop runs
    // between the two. For the framed child 100 x 60 leaves 98 x 58, and a width of -7 leaves 0,
    // not a negative or wrapped number.
    for (const Case& c : cases) {
        Events.clear();
        EXPECT_TRUE(MoveWindow(c.child->HWindow, c.x, c.y, c.w, c.h, FALSE));
        ASSERT_EQ(Events.size(), 1u) << c.child->Name;
        EXPECT_EQ(Events[0].message, WM_SIZE);
        EXPECT_EQ(LOWORD(static_cast<DWORD>(Events[0].lParam)), c.clientW);
        EXPECT_EQ(HIWORD(static_cast<DWORD>(Events[0].lParam)), c.clientH);
        RECT rc;
        ASSERT_TRUE(GetClientRect(c.child->HWindow, &rc));
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        EXPECT_EQ(rc.right, c.clientW);
        EXPECT_EQ(rc.bottom, c.clientH);
    }
    // Where they are shows in what the parent's client area shows: the
    // framed child's border at its place, its picture inside.
    MoveWindow(framed->HWindow, 150, 5, 100, 60, FALSE);
    // The last rows of the table left both children empty, plain at 0 x 0 and framed with no
    // width, so they are given a visible size again before painting.
    MoveWindow(plain->HWindow, 10, 20, 100, 50, FALSE);
    plain->OnPaint = FillBlack;
    framed->OnPaint = FillBlack;
    InvalidateRect(Top->HWindow, nullptr, FALSE);
    ProcessPendingMessages();
    QImage screen = WindowScreenImage(Top->HWindow);
    ASSERT_EQ(screen.size(), QSize(300, 200));
    // plain covers columns 10 to 109 and rows 20 to 69. These four checks look at the first and
    // the last pixel inside and at their diagonal or left neighbours outside, so a shift by one
    // pixel shows.
    EXPECT_EQ(screen.pixel(9, 20) | kBlack, kWhite);
    EXPECT_EQ(screen.pixel(10, 20) | kBlack, kBlack);
    EXPECT_EQ(screen.pixel(109, 69) | kBlack, kBlack);
    EXPECT_EQ(screen.pixel(110, 70) | kBlack, kWhite);
    EXPECT_EQ(screen.pixel(150, 5) | kBlack, kBlack);  // border
    EXPECT_EQ(screen.pixel(200, 30) | kBlack, kBlack); // picture
    EXPECT_EQ(screen.pixel(250, 30) | kBlack, kWhite);
}

TEST_F(WindowTest, ResizingTheTopWindowSendsItsNewClientSizeAndRepaintsIt) {
    MakeTop();
    Top->OnPaint = FillBlack;
    ASSERT_TRUE(Top->Create());
    Top->Show(SW_SHOW);
    ProcessPendingMessages();
    Events.clear();
    // The first show has painted already, so later checks compare with this count and not with
    // zero.
    int paints = Top->Paints;
    // As the user drags the frame, and as the program moves it.
    FrameWidget(Top->HWindow)->resize(420, 310);
    ProcessPendingMessages();
    // One resize must lead to one size message and one paint. A second entry would mean that the
    // frame and the client area both reported the change.
    ASSERT_EQ(Messages(Events, "top"), std::vector<UINT>({WM_SIZE}));
    EXPECT_EQ(Events[0].lParam, MAKELONG(420, 310));
    EXPECT_EQ(Top->Paints, paints + 1);
    EXPECT_EQ(WindowBackingImage(Top->HWindow)->size(), QSize(420, 310));
    // The far corner at (419, 309) exists only in the enlarged image. Black there shows that the
    // paint covered the new area and not just the old 300 x 200.
    EXPECT_EQ(Pixel(Top->HWindow, 419, 309), kBlack);
    Events.clear();
    EXPECT_TRUE(MoveWindow(Top->HWindow, 10, 10, 200, 100, TRUE));
    ProcessPendingMessages();
    // The program's own move takes the same path as the user's drag: one WM_SIZE, here with the
    // 200 x 100 that was passed in.
    ASSERT_EQ(Messages(Events, "top"), std::vector<UINT>({WM_SIZE}));
    EXPECT_EQ(Events[0].lParam, MAKELONG(200, 100));
    RECT rc;
    GetClientRect(Top->HWindow, &rc);
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 100);
}

// ------------------------------------------------------------ painting

TEST_F(WindowTest, PaintDrawsIntoTheBackingImageWithinTheUpdateRectangle) {
    MakeTop();
    Top->OnPaint = FillBlack;
    ASSERT_TRUE(Top->Create());
    ProcessPendingMessages();
    EXPECT_EQ(Top->Paints, 1);
    EXPECT_EQ(Pixel(Top->HWindow, 0, 0), kBlack);
    EXPECT_EQ(Pixel(Top->HWindow, 299, 199), kBlack);

    // Erase to the class background, then paint only inside the rectangle.
    Top->OnPaint = [](HDC dc, PAINTSTRUCT&) {
        // DSTINVERT flips what is already there, so the result depends on how often a pixel was
        // painted: black turns white after one paint and black again after two. The oversized area
        // leaves the limits to the update rectangle.
        BitBlt(dc, 0, 0, 2000, 2000, nullptr, 0, 0, DSTINVERT);
    };
    RECT r{10, 20, 30, 60};
    InvalidateRect(Top->HWindow, &r, FALSE);
    InvalidateRect(Top->HWindow, &r, FALSE); // marks merge into one paint
    // Invalidating only marks the area, so the old picture must still be there until the loop
    // runs.
    EXPECT_EQ(Pixel(Top->HWindow, 15, 25), kBlack) << "painted before the loop ran";
    ProcessPendingMessages();
    EXPECT_EQ(Top->Paints, 2);
    EXPECT_EQ(Top->LastPaint.left, 10);
    EXPECT_EQ(Top->LastPaint.top, 20);
    EXPECT_EQ(Top->LastPaint.right, 30);
    EXPECT_EQ(Top->LastPaint.bottom, 60);
    // The right and bottom edges are exclusive. With {10, 20, 30, 60} the last pixel painted is
    // (29, 59), and (30, 59) and (9, 20) keep their black.
    EXPECT_EQ(Pixel(Top->HWindow, 10, 20), kWhite);
    EXPECT_EQ(Pixel(Top->HWindow, 29, 59), kWhite);
    EXPECT_EQ(Pixel(Top->HWindow, 30, 59), kBlack);
    EXPECT_EQ(Pixel(Top->HWindow, 9, 20), kBlack);

    // With erase the area is first set to the background: inverted white.
    InvalidateRect(Top->HWindow, &r, TRUE);
    ProcessPendingMessages();
    EXPECT_EQ(Pixel(Top->HWindow, 15, 25), kBlack);
    EXPECT_EQ(Pixel(Top->HWindow, 40, 25), kBlack);
}

TEST_F(WindowTest, InvalidatingAParentRepaintsItsChildrenAndUpdateWindowPaintsNow) {
    MakeTop();
    Probe* child = new Probe(Top, "child", Events, WS_CHILD | WS_VISIBLE | WS_BORDER);
    Probe* aside = new Probe(Top, "aside", Events);
    ASSERT_TRUE(Top->Create());
    MoveWindow(child->HWindow, 0, 0, 100, 100, FALSE);
    MoveWindow(aside->HWindow, 200, 0, 50, 50, FALSE);
    ProcessPendingMessages();
    // The windows have been painted during creation and layout, so the checks below compare with
    // these counts.
    int childPaints = child->Paints, asidePaints = aside->Paints;

    RECT r{50, 50, 80, 80}; // covers part of child only
    InvalidateRect(Top->HWindow, &r, FALSE);
    // Paints before it returns, without the event loop, and takes in the child that the rectangle
    // touches. aside starts at column 200, clear of the rectangle, and must not be painted.
    EXPECT_TRUE(UpdateWindow(Top->HWindow));
    EXPECT_EQ(child->Paints, childPaints + 1);
    EXPECT_EQ(aside->Paints, asidePaints);
    // In the child's client coordinates (inside its one-pixel border).
    EXPECT_EQ(child->LastPaint.left, 49);
    // The child's client area starts at (1, 1) in the parent, so 50 becomes 49 and 80 becomes 79;
    // the rectangle keeps its size of 30 x 30.
    EXPECT_EQ(child->LastPaint.top, 49);
    EXPECT_EQ(child->LastPaint.right, 79);
    EXPECT_EQ(child->LastPaint.bottom, 79);

    InvalidateRect(Top->HWindow, nullptr, FALSE);
    ProcessPendingMessages();
    EXPECT_EQ(child->Paints, childPaints + 2);
    EXPECT_EQ(aside->Paints, asidePaints + 1);
}

TEST_F(WindowTest, GetDcShowsChildrenAndInvertRectChangesWhatIsShownAtOnce) {
    MakeTop();
    Probe* child = new Probe(Top, "child", Events, WS_CHILD | WS_VISIBLE | WS_BORDER);
    child->OnPaint = FillBlack;
    ASSERT_TRUE(Top->Create());
    MoveWindow(child->HWindow, 10, 10, 52, 52, FALSE); // client at 11..60
    ProcessPendingMessages();

    // The parent's surface reads what is shown: the child's picture too.
    HDC dc = GetDC(Top->HWindow);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 30, 30), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 100, 100), RGB(255, 255, 255));
    // Inverting through it, outside any paint, changes both windows.
    RECT r{0, 0, 40, 40};
    InvertRect(dc, &r);
    // The inverted area covers parent pixels 0 to 39. The child's client area starts at 11, so its
    // pixels 0 to 28 are hit and pixel 29, shown at 40, is not.
    EXPECT_EQ(ReleaseDC(Top->HWindow, dc), 1);
    EXPECT_EQ(Pixel(Top->HWindow, 5, 5), kBlack);
    EXPECT_EQ(Pixel(child->HWindow, 0, 0), kWhite);   // shown at (11, 11)
    EXPECT_EQ(Pixel(child->HWindow, 28, 28), kWhite); // (39, 39)
    EXPECT_EQ(Pixel(child->HWindow, 29, 29), kBlack); // (40, 40): outside
    EXPECT_EQ(Pixel(Top->HWindow, 100, 100), kWhite);
    // Taken after the first inversion; the comparison further down then shows that drawing through
    // GetDC alone triggers no paint.
    int paints = child->Paints;

    // A child's own surface, as the palette highlights a button.
    HDC cdc = GetDC(child->HWindow);
    // The cell covers child pixels 0 to 31. Pixels 0 to 28 were white from the first inversion and
    // turn black again, 29 to 31 turn white, and 32 onwards were not touched.
    RECT cell{0, 0, 32, 32};
    InvertRect(cdc, &cell);
    ReleaseDC(child->HWindow, cdc);
    EXPECT_EQ(Pixel(child->HWindow, 0, 0), kBlack);   // inverted twice
    EXPECT_EQ(Pixel(child->HWindow, 31, 31), kWhite); // once, by the child's surface
    EXPECT_EQ(Pixel(child->HWindow, 32, 32), kBlack); // never
    ProcessPendingMessages();
    EXPECT_EQ(child->Paints, paints) << "GetDC drawing needs no paint";

    // A copy of the shown pixels into a bitmap, as the Copy command does.
    HDC wdc = GetDC(Top->HWindow);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bitmap = CreateCompatibleBitmap(wdc, 60, 60);
    // SelectObject returns the bitmap that was selected before. It is put back before DeleteDC
    // because a bitmap still selected into a surface must not be read or deleted under GDI's
    // rules.
    HBITMAP old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, 60, 60, wdc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    ReleaseDC(Top->HWindow, wdc);
    DeleteDC(mem);
    // The bitmap outlives both surfaces and still holds the copied pixels; it is released
    // separately with DeleteObject.
    QImage copy = BitmapImage(bitmap);
    EXPECT_EQ(copy.pixel(5, 5) | kBlack, kBlack);   // parent, inverted
    EXPECT_EQ(copy.pixel(10, 10) | kBlack, kBlack); // child border
    EXPECT_EQ(copy.pixel(11, 11) | kBlack, kBlack); // child (0, 0)
    EXPECT_EQ(copy.pixel(42, 42) | kBlack, kWhite); // child (31, 31)
    EXPECT_EQ(copy.pixel(50, 50) | kBlack, kBlack); // child (39, 39)
    DeleteObject(bitmap);
    EXPECT_EQ(GetDC(nullptr), nullptr);
}

// ---------------------------------------------------------------- timer

TEST_F(WindowTest, TimerTicksAboutEvery50Milliseconds) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    ProcessPendingMessages();
    Events.clear();
    // 0 is a valid timer id, so success is judged by the return value being nonzero and not by the
    // id coming back.
    ASSERT_NE(SetTimer(Top->HWindow, 0, 50, nullptr), 0u);
    RunMessageLoop(600);
    int ticks = Count(Events, "top", WM_TIMER);
    // 12 at exactly 50 ms; a loaded machine may lose a few, never gain.
    EXPECT_GE(ticks, 6);
    // 600 ms / 50 ms is 12, and one more is allowed for a tick that falls on the edge of the
    // interval.
    EXPECT_LE(ticks, 13);
    for (const Event& e : Events) {
        if (e.message == WM_TIMER) {
            EXPECT_EQ(e.wParam, 0);
        }
    }
    EXPECT_TRUE(KillTimer(Top->HWindow, 0));
    // The second call finds no timer under this id any more and reports that.
    EXPECT_FALSE(KillTimer(Top->HWindow, 0));
    Events.clear();
    // 150 ms would be three periods, so a timer that was still running would show up in the log.
    RunMessageLoop(150);
    EXPECT_EQ(Count(Events, "top", WM_TIMER), 0);
}

TEST_F(WindowTest, SlowTimerHandlingDoesNotPileTicksUp) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    ProcessPendingMessages();
    Events.clear();
    Top->After = [](TMessage& msg) {
        if (msg.Message == WM_TIMER)
            QThread::msleep(150); // three periods per tick
    };
    ASSERT_NE(SetTimer(Top->HWindow, 7, 50, nullptr), 0u);
    // The real duration is measured because the loop can run past 900 ms: a response that starts
    // shortly before the end still sleeps its full 150 ms.
    QElapsedTimer clock;
    clock.start();
    RunMessageLoop(900);
    qint64 elapsed = clock.elapsed();
    KillTimer(Top->HWindow, 7);
    int ticks = Count(Events, "top", WM_TIMER);
    // Without piling up each tick costs 150 ms: at most elapsed / 150 + 1
    // ticks; a backlog would give about elapsed / 50.
    EXPECT_GE(ticks, 2);
    // With 900 ms elapsed the limit is 900 / 150 + 1 = 7 ticks, against about 18 if the missed
    // ones were made up later.
    EXPECT_LE(ticks, elapsed / 150 + 1);
    // After the loop nothing is left waiting.
    Events.clear();
    // Without the hook a late tick would be logged at once instead of sleeping first.
    Top->After = nullptr;
    ProcessPendingMessages();
    EXPECT_EQ(Count(Events, "top", WM_TIMER), 0);
}

TEST_F(WindowTest, SetTimerAnswersZeroWhenUnavailable) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    // This SetTimer needs a window to send its ticks to; with a null window it refuses.
    EXPECT_EQ(SetTimer(nullptr, 0, 50, nullptr), 0u);
    // 32 timers run at once; the next one is refused until one stops.
    for (UINT id = 1; id <= 32; ++id)
        ASSERT_NE(SetTimer(Top->HWindow, id, 1000, nullptr), 0u) << id;
    EXPECT_EQ(SetTimer(Top->HWindow, 33, 1000, nullptr), 0u);
    // Id 5 already has a place among the 32, so starting it again with another interval needs no
    // new one and works even at the limit.
    EXPECT_NE(SetTimer(Top->HWindow, 5, 500, nullptr), 0u) << "restarting an existing id";
    EXPECT_TRUE(KillTimer(Top->HWindow, 1));
    // Stopping timer 1 freed one place, which id 33 now takes. That brings the total back to 32.
    EXPECT_NE(SetTimer(Top->HWindow, 33, 1000, nullptr), 0u);
    // Destroying the window stops its timers and frees them.
    delete Top;
    Top = MakeTop();
    ASSERT_TRUE(Top->Create());
    // The limit was reached again when the old window was deleted, so this call can succeed only
    // if the deletion gave the places back.
    EXPECT_NE(SetTimer(Top->HWindow, 1, 1000, nullptr), 0u);
}

// ------------------------------------------------------ mouse and capture

TEST_F(WindowTest, MouseMessagesCarryClientCoordinatesAndFollowTheCapture) {
    MakeTop();
    Probe* left = new Probe(Top, "left", Events, WS_CHILD | WS_VISIBLE | WS_BORDER);
    Probe* right = new Probe(Top, "right", Events);
    ASSERT_TRUE(Top->Create());
    MoveWindow(left->HWindow, 0, 0, 100, 100, FALSE);
    MoveWindow(right->HWindow, 200, 50, 32, 128, FALSE);
    Top->Show(SW_SHOW);
    ProcessPendingMessages();
    QWidget* leftArea = ClientWidget(left->HWindow);
    QWidget* rightArea = ClientWidget(right->HWindow);
    ASSERT_NE(leftArea, nullptr);
    ASSERT_NE(rightArea, nullptr);

    // The widget is where the mouse event goes in; the receiver is the window expected to get the
    // message. The two differ while the mouse is captured.
    struct Step {
        QWidget* widget;
        Qt::MouseButton button;
        bool press;
        QPoint at;
        const char* receiver;
        UINT message;
        int x, y;
    };
    // An ASSERT inside a lambda leaves the lambda alone, so after a failed step the test goes on
    // with the next one.
    auto run = [&](const Step& s) {
        Events.clear();
        if (s.press)
            QTest::mousePress(s.widget, s.button, Qt::NoModifier, s.at);
        else
            QTest::mouseRelease(s.widget, s.button, Qt::NoModifier, s.at);
        // Mouse moves may come along with a press or release and say nothing about who gets the
        // button, so they are left out.
        std::vector<Event> buttons;
        for (const Event& e : Events)
            if (e.message != WM_MOUSEMOVE)
                buttons.push_back(e);
        ASSERT_EQ(buttons.size(), 1u) << s.receiver << " " << s.message;
        EXPECT_EQ(buttons[0].window, s.receiver);
        EXPECT_EQ(buttons[0].message, s.message);
        // The coordinates are 16-bit words and can be negative under capture. -196 arrives as
        // 65340 (0xFF3C), and the cast to a signed word restores it.
        EXPECT_EQ(static_cast<std::int16_t>(LOWORD(buttons[0].lParam)), s.x);
        EXPECT_EQ(static_cast<std::int16_t>(HIWORD(buttons[0].lParam)), s.y);
    };

    // Without capture each window gets its own clicks in its own coordinates.
    run({rightArea, Qt::LeftButton, true, QPoint(5, 70), "right", WM_LBUTTONDOWN, 5, 70});
    EXPECT_TRUE(Events[0].wParam & MK_LBUTTON);
    run({rightArea, Qt::LeftButton, false, QPoint(5, 70), "right", WM_LBUTTONUP, 5, 70});
    run({leftArea, Qt::RightButton, true, QPoint(3, 4), "left", WM_RBUTTONDOWN, 3, 4});
    EXPECT_TRUE(Events[0].wParam & MK_RBUTTON);
    run({leftArea, Qt::RightButton, false, QPoint(3, 4), "left", WM_RBUTTONUP, 3, 4});

    // With the capture on the right window every button message goes there,
    // in its client coordinates (left client (3, 4) is (4, 5) in the top
    // window, (-196, -45) for the right one).
    EXPECT_EQ(SetCapture(right->HWindow), nullptr);
    // SetCapture returned null above because no window held the capture before; from here on
    // GetCapture names the right window.
    EXPECT_EQ(GetCapture(), right->HWindow);
    run({leftArea, Qt::LeftButton, true, QPoint(3, 4), "right", WM_LBUTTONDOWN, -196, -45});
    run({leftArea, Qt::RightButton, false, QPoint(3, 4), "right", WM_RBUTTONUP, -196, -45});
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // The matching press went to the right window under capture. The release comes after
    // ReleaseCapture and goes to the window under the cursor again, in that window's coordinates.
    run({leftArea, Qt::LeftButton, false, QPoint(3, 4), "left", WM_LBUTTONUP, 3, 4});

    // A captured window that goes away releases the capture.
    SetCapture(right->HWindow);
    // Only the element goes here. The object stays a child of Top and is deleted with it in
    // TearDown.
    DestroyWindow(right->HWindow);
    EXPECT_EQ(GetCapture(), nullptr);
}

// The wheel, double clicks, the middle button, the keys held with a button
// and the keys that are no accelerator reach the windows as messages.
TEST_F(WindowTest, WheelDoubleClicksAndKeysComeAsMessages) {
    MakeTop();
    Probe* plain = new Probe(Top, "plain", Events, WS_CHILD | WS_VISIBLE);
    Probe* doubles = new Probe(Top, "doubles", Events, WS_CHILD | WS_VISIBLE);
    // Set before Create, because Probe copies it into the window class when the element is being
    // made.
    doubles->ClassStyle = CS_DBLCLKS;
    ASSERT_TRUE(Top->Create());
    MoveWindow(plain->HWindow, 0, 0, 100, 100, FALSE);
    MoveWindow(doubles->HWindow, 150, 0, 100, 100, FALSE);
    Top->Show(SW_SHOW);
    ProcessPendingMessages();
    // Leaves out moves and size messages, which come from the layout and the cursor and would
    // upset the exact sequences below.
    auto buttons = [&](const std::string& window) {
        std::vector<Event> got;
        for (const Event& e : Events)
            if (e.window == window && e.message != WM_MOUSEMOVE && e.message != WM_SIZE)
                got.push_back(e);
        return got;
    };

    // A double click: press, release, the double click, release.
    for (Probe* p : {plain, doubles}) {
        Events.clear();
        QWidget* area = ClientWidget(p->HWindow);
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
        // mouseClick stands for the first press and release, mouseDClick adds only the second
        // press, and the explicit release completes the four messages expected.
        QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
        // A window whose class lacks CS_DBLCLKS gets the second press of a double click as an
        // ordinary WM_LBUTTONDOWN.
        const UINT second = p == doubles ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP, second, WM_LBUTTONUP};
        std::vector<UINT> got;
        for (const Event& e : buttons(p->Name))
            got.push_back(e.message);
        EXPECT_EQ(got, expected) << p->Name;
    }

    // Shift, Ctrl and the middle button in the key state.
    const struct {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        UINT message;
        WPARAM state;
    } presses[] = {
        {Qt::LeftButton, Qt::ShiftModifier, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT},
        {Qt::LeftButton, Qt::ControlModifier, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL},
        {Qt::MiddleButton, Qt::NoModifier, WM_MBUTTONDOWN, MK_MBUTTON},
    };
    QWidget* area = ClientWidget(plain->HWindow);
    // The state is compared as a whole, so it must contain the pressed button itself and no extra
    // flags. For the release, only its arrival is checked.
    for (const auto& press : presses) {
        Events.clear();
        QTest::mousePress(area, press.button, press.keys, QPoint(3, 4));
        QTest::mouseRelease(area, press.button, press.keys, QPoint(3, 4));
        const std::vector<Event> got = buttons("plain");
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].message, press.message);
        EXPECT_EQ(got[0].wParam, press.state);
    }

    // The wheel: the turn (signed) and where the cursor is, in the window's
    // client coordinates.
    for (int turn : {120, -60, 360}) {
        Events.clear();
        const QPoint at(30, 40);
        // Built by hand because the test needs exact control over the turn, which is the vertical
        // part of the angle. Qt counts 120 for one notch of a common wheel, so the values are one
        // notch forward, half a notch back and three forward.
        QWheelEvent wheel(QPointF(at), QPointF(area->mapToGlobal(at)), QPoint(), QPoint(0, turn),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);
        const std::vector<Event> got = buttons("plain");
        ASSERT_EQ(got.size(), 1u) << turn;
        EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
        // The turn is in the low word, where -60 arrives as 65476 (0xFFC4). Win32 itself puts it
        // in the high word and gives the position in screen coordinates, so code carried over from
        // there needs attention at both places.
        EXPECT_EQ(static_cast<std::int16_t>(got[0].wParam), turn);
        EXPECT_EQ(got[0].lParam, MAKELONG(30, 40));
    }

    // Keys pressed in the top-level window come to it as WM_KEYDOWN; with
    // Alt they are the menu bar's.
    const struct {
        // The same Qt key can stand for two virtual keys: Key_Plus maps to VK_OEM_PLUS on the main
        // block and to VK_ADD when the keypad modifier is set, and Key_Minus is split in the same
        // way.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        WPARAM virtualKey; // 0: no message
    } keys[] = {
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT},
        {Qt::Key_Down, Qt::ShiftModifier, VK_DOWN},
        {Qt::Key_Home, Qt::NoModifier, VK_HOME},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
        {Qt::Key_Plus, Qt::ShiftModifier, VK_OEM_PLUS},
        {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Left, Qt::AltModifier, 0},
    };
    for (const auto& k : keys) {
        Events.clear();
        // The key goes to the frame widget, which stands for the top-level window as a whole, and
        // the message must still name that window as its receiver.
        QTest::keyClick(FrameWidget(Top->HWindow), k.key, k.modifiers);
        std::vector<Event> got;
        for (const Event& e : Events)
            if (e.message == WM_KEYDOWN)
                got.push_back(e);
        // For Alt with an arrow the whole log is searched, so the key must not turn up at a child
        // window either.
        if (k.virtualKey == 0) {
            EXPECT_TRUE(got.empty()) << k.key;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << k.key;
        EXPECT_EQ(got[0].window, "top");
        EXPECT_EQ(got[0].wParam, k.virtualKey);
        // The low word of lParam is the repeat count, 1 for a single press, and no other bits are
        // set.
        EXPECT_EQ(got[0].lParam, 1);
    }
}

// A bar under a top-level window's client area: the frame grows by the bar,
// the client area keeps its size; taking the bar away gives the height back.
TEST_F(WindowTest, ABarUnderTheClientAreaLeavesTheClientItsSize) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    Top->Show(SW_SHOW);
    ProcessPendingMessages();
    RECT frame{}, client{};
    // The height without a bar, against which both the growth and the return are measured.
    GetWindowRect(Top->HWindow, &frame);
    auto* bar = new QLabel("status");
    // A fixed height makes the expected growth exact and independent of the font.
    bar->setFixedHeight(22);
    ASSERT_TRUE(SetWindowBar(Top->HWindow, bar));
    ProcessPendingMessages();
    RECT grown{};
    GetWindowRect(Top->HWindow, &grown);
    GetClientRect(Top->HWindow, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(grown.bottom - grown.top, frame.bottom - frame.top + 22);
    // The client area is 200 high, so (0, 200) is the first point below it. The bar's top left
    // corner has to lie right there on the screen.
    POINT under{0, 200};
    ClientToScreen(Top->HWindow, &under);
    EXPECT_EQ(bar->mapToGlobal(QPoint(0, 0)), QPoint(under.x, under.y));
    EXPECT_EQ(bar->width(), 300);
    // With a bar in place the window's widget is still that of the client area, so the bar does
    // not take part in the window's drawing or mouse coordinates.
    EXPECT_EQ(WindowWidget(Top->HWindow), ClientWidget(Top->HWindow));
    ASSERT_TRUE(SetWindowBar(Top->HWindow, nullptr));
    RECT back{};
    // No loop runs between taking the bar away and measuring, so the frame must shrink before
    // SetWindowBar returns.
    GetWindowRect(Top->HWindow, &back);
    EXPECT_EQ(back.bottom - back.top, frame.bottom - frame.top);
    // A child window has no bar.
    Probe* child = new Probe(Top, "child", Events, WS_CHILD | WS_VISIBLE);
    ASSERT_TRUE(child->Create());
    auto* other = new QLabel("other");
    EXPECT_FALSE(SetWindowBar(child->HWindow, other));
    // A refused bar stays with the caller, who has to delete it. The accepted bar above is not
    // deleted by the test.
    delete other;
}

// Two rows of bars: row 1 right under the client area, row 0 under it; each row comes and goes
// on its own, the client area keeping its size; a row out of range is refused.
TEST_F(WindowTest, BarsInTwoRowsLieUnderTheClientAreaInTheirOrder) {
    MakeTop();
    ASSERT_TRUE(Top->Create());
    Top->Show(SW_SHOW);
    ProcessPendingMessages();
    RECT frame{};
    GetWindowRect(Top->HWindow, &frame);
    auto* status = new QLabel("status");
    status->setFixedHeight(22);
    auto* frames = new QLabel("frames");
    frames->setFixedHeight(30);
    // The row number counts upwards from the bottom edge of the frame, so row 0 can be filled
    // first and row 1 still ends up between it and the client area.
    ASSERT_TRUE(SetWindowBar(Top->HWindow, status, 0));
    ASSERT_TRUE(SetWindowBar(Top->HWindow, frames, 1));
    ProcessPendingMessages();
    // Asks for the rectangle on each call, since the frame changes between the checks.
    auto height = [&] {
        RECT r{};
        GetWindowRect(Top->HWindow, &r);
        return r.bottom - r.top;
    };
    RECT client{};
    GetClientRect(Top->HWindow, &client);
    EXPECT_EQ(client.bottom, 200);
    // Both rows add up: 22 + 30 = 52.
    EXPECT_EQ(height(), frame.bottom - frame.top + 52);
    POINT under{0, 200};
    ClientToScreen(Top->HWindow, &under);
    EXPECT_EQ(frames->mapToGlobal(QPoint(0, 0)), QPoint(under.x, under.y));
    // The status bar starts below the 30 pixels of the upper row.
    EXPECT_EQ(status->mapToGlobal(QPoint(0, 0)), QPoint(under.x, under.y + 30));
    // The upper row goes: the status bar moves up under the client area.
    ASSERT_TRUE(SetWindowBar(Top->HWindow, nullptr, 1));
    // Of the 52 extra pixels 22 remain. The point under the client area is not computed again,
    // because the client area neither moves nor changes its size.
    EXPECT_EQ(height(), frame.bottom - frame.top + 22);
    EXPECT_EQ(status->mapToGlobal(QPoint(0, 0)), QPoint(under.x, under.y));
    GetClientRect(Top->HWindow, &client);
    EXPECT_EQ(client.bottom, 200);
    auto* other = new QLabel("other");
    // kWindowBarRows is the first number past the last row, so valid rows run from 0 to
    // kWindowBarRows - 1.
    EXPECT_FALSE(SetWindowBar(Top->HWindow, other, kWindowBarRows));
    EXPECT_FALSE(SetWindowBar(Top->HWindow, other, -1));
    delete other;
}

// ------------------------------------------------------ dropped files

// Drags data onto the widget and drops it there as the windowing system
// does: enter, move and drop go to the top-level window, which hands them to
// the widget under the point; the source offers the actions given and the
// keys held pick the one it proposes. The action the drop ended with, or
// IgnoreAction when it was refused.
Qt::DropAction DragAndDropAction(QWidget* widget, QMimeData& data, Qt::DropActions offered,
                                 Qt::KeyboardModifiers keys) {
    // A top-level widget has a window handle only after its native window was made, so a test has
    // to show the window first. Without one the drag counts as refused.
    QWindow* window = widget->window()->windowHandle();
    if (!window)
        return Qt::IgnoreAction;
    // The point (5, 5) of the widget is converted to the top-level window's coordinates, because
    // that window receives the events and finds the widget below the point itself.
    const QPoint at = widget->mapTo(widget->window(), QPoint(5, 5));
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
    // The answer to the enter event is carried over into the move, provided the source offers that
    // action. A target that settled on Copy when the drag came in therefore need not choose again.
    if (enter.isAccepted() && (offered & enter.dropAction())) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QApplication::sendEvent(window, &move);
    if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) {
        // After a refusal the target is told that the drag has left, so it does not keep a drag
        // open, and no drop event is sent.
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Offers Copy as the one action with no keys held, so true means that the drop was taken. The data
// lives on the stack, which is enough because sendEvent returns only after the event was handled.
bool DragAndDrop(QWidget* widget, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    return DragAndDropAction(widget, data, Qt::CopyAction, Qt::NoModifier) == Qt::CopyAction;
}

TEST_F(WindowTest, FilesDroppedOnAWindowOrItsChildrenComeAsWmDropFiles) {
    MakeTop();
    Probe* child = new Probe(Top, "child", Events, WS_CHILD | WS_VISIBLE | WS_BORDER);
    std::vector<std::vector<std::string>> drops;
    Top->After = [&](TMessage& msg) {
        if (msg.Message != WM_DROPFILES)
            return;
        std::vector<std::string> files;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT n = DragQueryFile(msg.WParam, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            // Two calls per name: with a null buffer the call returns the length without the
            // terminator, then the string is made one byte longer to hold it. "/tmp/two.pdb" has
            // 12 characters and needs a buffer of 13; pop_back removes the terminator again.
            std::string path(DragQueryFile(msg.WParam, i, nullptr, 0), '?');
            path.push_back('\0');
            DragQueryFile(msg.WParam, i, path.data(), static_cast<UINT>(path.size()));
            path.pop_back();
            files.push_back(path);
        }
        // Too short on purpose: five bytes hold four characters and the terminator, so the name is
        // cut to "/tmp", while the return value is still the full length.
        char cut[5];
        EXPECT_EQ(DragQueryFile(msg.WParam, 0, cut, sizeof cut), files[0].size());
        EXPECT_STREQ(cut, files[0].substr(0, 4).c_str());
        // The valid indexes end at n - 1. An index past them returns 0 and leaves an empty string
        // in the buffer, not the text of the call before.
        EXPECT_EQ(DragQueryFile(msg.WParam, n, cut, sizeof cut), 0u);
        EXPECT_STREQ(cut, "");
        drops.push_back(files);
    };
    ASSERT_TRUE(Top->Create());
    MoveWindow(child->HWindow, 0, 0, 100, 100, FALSE);
    Top->Show(SW_SHOW);
    ProcessPendingMessages();
    // Four entries with three local files: the https address must be skipped without spoiling the
    // rest. In the encoded one %FF%FE is not valid UTF-8, %25 is a percent sign and %C3%A4 is a
    // two-byte UTF-8 character.
    const QList<QUrl> files = {QUrl::fromLocalFile("/tmp/one water.xyz"),
                               QUrl("https://example.org/remote.pdb"),
                               QUrl::fromLocalFile("/tmp/two.pdb"),
                               QUrl::fromEncoded("file:///tmp/%FF%FE%25-w%C3%A4sser.xyz")};

    // Until the window asks for files, nothing is taken.
    EXPECT_FALSE(DragAndDrop(ClientWidget(child->HWindow), files));
    EXPECT_TRUE(drops.empty());

    // Only the top window asks for files, yet a drop over its child must work as well and be
    // reported to the top window.
    DragAcceptFiles(Top->HWindow, TRUE);
    EXPECT_TRUE(DragAndDrop(ClientWidget(child->HWindow), files));
    EXPECT_TRUE(DragAndDrop(ClientWidget(Top->HWindow), {files[2]}));
    EXPECT_FALSE(DragAndDrop(ClientWidget(Top->HWindow), {files[1]})); // no local file
    ASSERT_EQ(drops.size(), 2u);
    // A name's bytes come as they are, UTF-8 or not.
    EXPECT_EQ(drops[0], (std::vector<std::string>{"/tmp/one water.xyz", "/tmp/two.pdb",
                                                  "/tmp/\xFF\xFE%-w\xC3\xA4sser.xyz"}));
    EXPECT_EQ(drops[1], (std::vector<std::string>{"/tmp/two.pdb"}));
    EXPECT_EQ(Count(Events, "child", WM_DROPFILES), 0);
    // Once the response has returned, the drop is gone.
    const WPARAM gone = Events.back().wParam;
    // The number in wParam refers to data that lasts as long as the response, so a response that
    // needs the names later has to copy them, as the hook above does.
    EXPECT_EQ(DragQueryFile(gone, 0xFFFFFFFFu, nullptr, 0), 0u);

    DragAcceptFiles(Top->HWindow, FALSE);
    EXPECT_FALSE(DragAndDrop(ClientWidget(Top->HWindow), files));
    EXPECT_EQ(drops.size(), 2u);
}

TEST_F(WindowTest, ADropIsTakenAsACopyWhateverTheSourceProposes) {
    MakeTop();
    int drops = 0;
    // Counts the WM_DROPFILES messages alone; the other messages the window records add 0.
    Top->After = [&](TMessage& msg) { drops += msg.Message == WM_DROPFILES; };
    ASSERT_TRUE(Top->Create());
    Top->Show(SW_SHOW);
    ProcessPendingMessages();
    DragAcceptFiles(Top->HWindow, TRUE);
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    struct Case {
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys; // the source proposes Copy, Move or Link by them
        Qt::DropAction result;
    };
    // In the first four rows Copy is among the offered actions and wins over whatever the keys
    // propose. The last two do not offer it, so the drop is refused instead of being taken as a
    // move, after which a source may delete its file.
    const Case cases[] = {
        {all, Qt::NoModifier, Qt::CopyAction},
        {all, Qt::ShiftModifier, Qt::CopyAction},
        {all, Qt::ControlModifier | Qt::ShiftModifier, Qt::CopyAction},
        {Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, Qt::IgnoreAction},
        {Qt::MoveAction, Qt::ShiftModifier, Qt::IgnoreAction},
    };
    int expected = 0;
    for (const Case& c : cases) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/water.xyz")});
        EXPECT_EQ(DragAndDropAction(ClientWidget(Top->HWindow), data, c.offered, c.keys), c.result)
            << c.offered << " " << c.keys;
        // A running total over the rows: an accepted drop raises it by one, and a refused one must
        // leave the window without a message.
        expected += c.result == Qt::CopyAction;
        ProcessPendingMessages();
        EXPECT_EQ(drops, expected) << c.offered << " " << c.keys;
    }
}

// --------------------------------------------- application and closing

class TestApp : public TApplication {
public:
    TestApp(Log& log)
        : TApplication("Test app", nullptr, nullptr, nullptr, SW_SHOWNORMAL), L(log) {}
    // Main keeps the pointer under its own type, because the test needs Probe's CloseAllowed,
    // which is not reachable through MainWindow.
    void InitMainWindow() override { MainWindow = Main = new Probe(nullptr, "main", L); }
    Log& L;
    Probe* Main = nullptr;
};

TEST(Application, ExitCommandAndCloseBoxAskCanCloseAndEndTheLoop) {
    for (bool allowed : {false, true}) {
        for (bool closeBox : {false, true}) {
            // Declared before app, so the log outlives the application whose main window holds a
            // reference to it.
            Log log;
            TestApp app(log);
            app.InitInstance();
            ASSERT_EQ(app.Status, 0);
            ASSERT_NE(app.MainWindow, nullptr);
            HWND h = app.MainWindow->HWindow;
            ASSERT_TRUE(IsWindowVisible(h));
            // The window exists only after InitInstance, so its answer to CanClose can be set no
            // earlier than here.
            app.Main->CloseAllowed = allowed ? TRUE : FALSE;
            // Close from within the running loop, as a user would.
            QTimer::singleShot(20, [h, closeBox] {
                // The two ways of closing differ in origin: close() is what the frame's close box
                // does, while CM_EXIT arrives as a posted menu command. Both must lead to the same
                // question to CanClose.
                if (closeBox)
                    FrameWidget(h)->close();
                else
                    PostMessage(h, WM_COMMAND, CM_EXIT, 0);
            });
            if (allowed) {
                QElapsedTimer clock;
                clock.start();
                app.MessageLoop(); // returns once the main window is gone
                EXPECT_LT(clock.elapsed(), 5000);
                EXPECT_EQ(app.MainWindow, nullptr);
                EXPECT_FALSE(IsWindow(h));
            } else {
                // After a refusal the application's own loop would go on, so a loop of fixed
                // length is used. 100 ms leaves time for the timer that fires after 20 ms.
                RunMessageLoop(100);
                EXPECT_EQ(app.MainWindow, app.Main);
                EXPECT_TRUE(IsWindow(h));
            }
            ProcessPendingMessages();
        }
    }
}

TEST(Application, ExecDialogRunsExecuteAndDeletesTheObject) {
    // Execute returns a fixed 1 that ExecDialog must pass on, and the destructor counts up in the
    // test's own variable, which is still there after the object is gone.
    struct Modal : TWindowsObject {
        explicit Modal(int* d) : TWindowsObject(nullptr, "modal"), Deleted(d) {}
        ~Modal() override { ++*Deleted; }
        int Execute() override { return 1; }
        int* Deleted;
    };
    Log log;
    // Never created; it only provides access to the application object.
    Probe window(nullptr, "w", log);
    int deleted = 0;
    EXPECT_EQ(window.GetApplication()->ExecDialog(new Modal(&deleted)), 1);
    EXPECT_EQ(deleted, 1);
    // Without a dialog there is nothing to run, and -1 stands apart from the 1 that a completed
    // dialog gave above.
    EXPECT_EQ(window.GetApplication()->ExecDialog(nullptr), -1);
}

// ------------------------------------------------------------ resources

// A 32 x 32 icon: red square with a transparent one-pixel rim.
std::vector<std::string> IconRows() {
    // Rows 0 and 31 are blank throughout, and in the others columns 0 and 31 are, which leaves a
    // red area of 30 x 30 in the middle.
    std::vector<std::string> rows;
    for (int y = 0; y < 32; ++y) {
        std::string row(32, 'r');
        if (y == 0 || y == 31)
            row.assign(32, ' ');
        row[0] = row[31] = ' ';
        rows.push_back(row);
    }
    return rows;
}

TEST(Resources, LoadIconMakesTheRegisteredXpmAndAnswersZeroWhenMissing) {
    // Both vectors are static because xpm holds pointers into the strings of rows, and the
    // registered pointers must stay valid after this test has ended.
    static const std::vector<std::string> rows = IconRows();
    static std::vector<const char*> xpm = {"32 32 2 1", "  c None", "r c #FF0000"};
    // The header is three lines: the size with two colours and one character per pixel, then one
    // line for each colour. The size check adds the 32 rows just once, even if the test is
    // repeated in the same process.
    if (xpm.size() == 3)
        for (const std::string& row : rows)
            xpm.push_back(row.c_str());
    RegisterIcon("TestIcon", xpm.data());
    static const char* const broken[] = {"not an xpm"};
    // Registering does not report bad data; the failure shows later, when LoadIcon returns null
    // for this name.
    RegisterIcon("BROKEN", broken);

    HICON icon = LoadIcon(nullptr, "TESTICON"); // names compare without case
    ASSERT_NE(icon, nullptr);
    QImage image = IconImage(icon);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(16, 16), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    // Drawn on white, the rim stays white.
    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(kWhite);
    // The surface draws straight into canvas, so canvas must exist until the surface is released,
    // and the pixels are read after that.
    HDC dc = CreateImageSurface(&canvas);
    // With the icon at (4, 4), canvas pixel (4, 4) shows its transparent corner (0, 0), and (20,
    // 20) shows its red pixel (16, 16).
    DrawIcon(dc, 4, 4, icon);
    ReleaseImageSurface(dc);
    EXPECT_EQ(canvas.pixel(4, 4), kWhite);
    EXPECT_EQ(canvas.pixel(20, 20), 0xFFFF0000u);
    EXPECT_TRUE(DestroyIcon(icon));
    // The first call ended the icon, so the same handle is refused now.
    EXPECT_FALSE(DestroyIcon(icon));

    EXPECT_EQ(LoadIcon(nullptr, "NOSUCHICON"), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, "BROKEN"), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, nullptr), nullptr);
    EXPECT_FALSE(DestroyIcon(nullptr));
}

TEST(Resources, RegistryFindsByNameWithoutCaseAndReplaces) {
    // A first entry that the next call must replace, although the name differs in case. If both
    // were kept, the lookup below could return the caption "First".
    RegisterDialog("SomeDialog", DialogTemplate{"First", 1, 2, 3, 4, 0, "", 0, {}});
    RegisterDialog("SOMEDIALOG",
                   DialogTemplate{"Mode selection",
                                  44,
                                  41,
                                  143,
                                  100,
                                  0,
                                  "",
                                  0,
                                  {{ControlKind::ListBox, 350, "", 10, 20, 76, 75, 0},
                                   {ControlKind::PushButton, 1, "OK", 105, 5, 25, 14, 0}}});
    const DialogTemplate* found = FindDialogTemplate("someDialog");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->caption, "Mode selection");
    ASSERT_EQ(found->controls.size(), 2u);
    EXPECT_EQ(found->controls[1].text, "OK");
    EXPECT_EQ(FindDialogTemplate("OTHER"), nullptr);
    EXPECT_EQ(FindDialogTemplate(nullptr), nullptr);

    RegisterHelpDocument("kelvane.hlp", "<h1>Contents</h1>");
    // The result is a pointer to the stored text, so it is checked for null before the next line
    // reads through it.
    ASSERT_NE(FindHelpDocument("KELVANE.HLP"), nullptr);
    EXPECT_EQ(*FindHelpDocument("KELVANE.HLP"), "<h1>Contents</h1>");
}

} // namespace

int main(int argc, char** argv) {
    // Passes no function that registers the program's resources, unlike the main of the vibration
    // tests; the resource tests here register the icons, dialogs and help text they need
    // themselves.
    return support::RunQtTests(argc, argv);
}
