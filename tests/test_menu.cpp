// Menus and accelerators built from tables, on real Qt menu bars and key
// presses (headless).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "support/qt_main.h"
#include "support/turkish_locale.h"

namespace {

// A shortened program menu: mnemonics, accelerator texts, grayed and
// checked items, separators.
void RegisterTestMenu() {
    // A separator takes a position of its own, so in &File the item Open is at 0 and E&xit at 2.
    // The tests below look items up by these positions, by the command numbers and by the starting
    // flags, so changing a row here changes what they must expect.
    RegisterMenu("TEST_COMMANDS",
                 MenuTemplate{{
                     {"&File", {{"&Open", 24330}, MenuSeparator(), {"E&xit", CM_EXIT}}},
                     {"&Edit", {{"&Copy\tCtrl+Ins", 24321, MF_GRAYED}}},
                     {"&View",
                      {{"&Stereo\tCtrl+S", 530},
                       {"Zoom &In\tCtrl+N", 531, MF_GRAYED},
                       {"&Labels", 534, MF_CHECKED}}},
                 }});
    // A row with flags 0 holds a character code, where Ctrl and a letter give the letter's code
    // minus 64: S is 83, hence 19, and N is 78, hence 14. Rows with FVIRTKEY hold a key code and
    // name their modifiers. Commands 530, 531 and 24321 are shared with the menu, which lets a
    // grayed item hold back its key.
    RegisterAccelerators("TEST_KEYS", AcceleratorTable{{
                                          {19, 0, 530}, // ^S
                                          {14, 0, 531}, // ^N
                                          {VK_INSERT, FVIRTKEY | FCONTROL, 24321},
                                          {VK_F1, FVIRTKEY, 550}, // no menu item
                                      }});
}

// Records the commands it gets.
class CommandWindow : public TWindow {
public:
    CommandWindow() : TWindow(nullptr, "Commands") {
        AssignMenu("TEST_COMMANDS");
        OnMessage(WM_COMMAND, &CommandWindow::WMCommand);
    }
    // The command number comes in WParam. LP.Hi tells the source: the tests expect 0 for a menu
    // choice and 1 for an accelerator.
    void WMCommand(TMessage& msg) {
        Commands.push_back(msg.WParam);
        FromKey.push_back(msg.LP.Hi);
    }
    // Runs parallel to FromKey: every WM_COMMAND adds one entry to both, so equal indexes belong
    // to the same message. Clear them together.
    std::vector<int> Commands;
    std::vector<int> FromKey;
};

class TestApp : public TApplication {
public:
    TestApp() : TApplication("Menu test", nullptr, nullptr, nullptr, SW_SHOWNORMAL) {}
    // Both pointers name the same window. Window keeps the derived type, so the tests reach
    // Commands and FromKey without a cast; MainWindow is the one TearDown deletes through.
    void InitMainWindow() override { MainWindow = Window = new CommandWindow(); }
    CommandWindow* Window = nullptr;
};

// Googletest builds a new fixture for every TEST_F, so grayed, checked or appended items from one
// test don't reach the next.
class MenuTest : public ::testing::Test {
protected:
    // The order matters: the tables must be registered before LoadAccelerators looks one up by
    // name and before InitInstance leads to the CommandWindow constructor, which assigns its menu
    // by name. Window and Menu can be read only once InitInstance has made the window.
    void SetUp() override {
        RegisterTestMenu();
        App.HAccTable = LoadAccelerators(nullptr, "TEST_KEYS");
        ASSERT_NE(App.HAccTable, nullptr);
        App.InitInstance();
        ASSERT_EQ(App.Status, 0);
        Window = App.Window;
        Menu = GetMenu(Window->HWindow);
        ASSERT_NE(Menu, nullptr);
        ProcessPendingMessages();
    }
    void TearDown() override {
        delete App.MainWindow;
        // Cleared because App outlives the window it pointed to, and must not be left holding a
        // deleted pointer.
        App.MainWindow = nullptr;
        ProcessPendingMessages();
    }
    QMenuBar* Bar() const { return FrameWidget(Window->HWindow)->findChild<QMenuBar*>(); }
    // Finds a popup by its full text, ampersand included, then an item by position, separators
    // counted. QList::value gives a null pointer for a position out of range, so a missing item
    // and a missing popup both come back as nullptr.
    QAction* Item(const char* popup, int index) const {
        for (QAction* a : Bar()->actions())
            if (a->text() == popup)
                return a->menu()->actions().value(index);
        return nullptr;
    }
    // Commands are posted, so pending messages have to run before the list is read. FromKey is
    // emptied as well: a test that wants it must process the messages itself and read it before
    // calling Take.
    std::vector<int> Take() {
        ProcessPendingMessages();
        std::vector<int> c = Window->Commands;
        Window->Commands.clear();
        Window->FromKey.clear();
        return c;
    }
    TestApp App;
    CommandWindow* Window = nullptr;
    HMENU Menu = nullptr;
};

TEST_F(MenuTest, MenuBarShowsTheTableWithItsStates) {
    QMenuBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    QStringList popups;
    for (QAction* a : bar->actions())
        popups << a->text();
    EXPECT_EQ(popups, QStringList({"&File", "&Edit", "&View"}));
    // Counts the popups of the bar, not the items inside them.
    EXPECT_EQ(GetMenuItemCount(Menu), 3);

    ASSERT_NE(Item("&File", 2), nullptr);
    EXPECT_EQ(Item("&File", 0)->text(), "&Open");
    EXPECT_TRUE(Item("&File", 1)->isSeparator());
    EXPECT_EQ(Item("&File", 2)->text(), "E&xit");
    // The accelerator text after the tab is shown by the menu at the right.
    EXPECT_EQ(Item("&Edit", 0)->text(), "&Copy\tCtrl+Ins");
    EXPECT_FALSE(Item("&Edit", 0)->isEnabled());
    EXPECT_TRUE(Item("&View", 0)->isEnabled());
    EXPECT_TRUE(Item("&View", 2)->isChecked());

    struct Case {
        UINT command;
        UINT state;
    };
    // 999 is in no popup, and an unknown command answers with all bits set rather than with a
    // state.
    const Case cases[] = {
        {24330, MF_ENABLED}, {24321, MF_GRAYED}, {530, MF_ENABLED},
        {531, MF_GRAYED},    {534, MF_CHECKED},  {999, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMenuState(Menu, c.command, MF_BYCOMMAND), c.state) << c.command;

    // The menu bar takes its height from the client area.
    RECT rc;
    GetClientRect(Window->HWindow, &rc);
    EXPECT_EQ(rc.bottom, FrameWidget(Window->HWindow)->height() - bar->height());
    // With a bar of height zero the equality above would hold without proving that the bar takes
    // any room.
    EXPECT_GT(bar->height(), 0);
}

TEST_F(MenuTest, EnableAndCheckAnswerThePreviousState) {
    struct Case {
        bool check; // CheckMenuItem, else EnableMenuItem
        UINT command;
        UINT flags;
        int previous;
        bool enabled; // the item's state afterwards
        bool checked;
    };
    // The rows run in order on one menu, and each finds the state the row before it left. Item 531
    // starts grayed, so the first row answers MF_GRAYED and enables it, and the second answers
    // MF_ENABLED. MF_DISABLED in the fourth leaves it grayed, which is why the check rows expect
    // enabled to be false: checking doesn't touch graying.
    const Case cases[] = {
        {false, 531, MF_BYCOMMAND | MF_ENABLED, MF_GRAYED, true, false},
        {false, 531, MF_BYCOMMAND | MF_ENABLED, MF_ENABLED, true, false},
        {false, 531, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED, false, false},
        {false, 531, MF_BYCOMMAND | MF_DISABLED, MF_GRAYED, false, false},
        {true, 531, MF_BYCOMMAND | MF_CHECKED, MF_UNCHECKED, false, true},
        {true, 531, MF_BYCOMMAND | MF_CHECKED, MF_CHECKED, false, true},
        {true, 531, MF_BYCOMMAND | MF_UNCHECKED, MF_CHECKED, false, false},
        {false, 999, MF_BYCOMMAND | MF_ENABLED, -1, false, false},
        {true, 999, MF_BYCOMMAND | MF_CHECKED, -1, false, false},
    };
    QAction* zoom = Item("&View", 1);
    ASSERT_NE(zoom, nullptr);
    for (const Case& c : cases) {
        int previous = c.check ? CheckMenuItem(Menu, c.command, c.flags)
                               : EnableMenuItem(Menu, c.command, c.flags);
        EXPECT_EQ(previous, c.previous) << c.check << " " << c.command << " " << c.flags;
        // For 999 there is no item to look at, so the last two columns of its rows are not used.
        if (c.command == 531) {
            EXPECT_EQ(zoom->isEnabled(), c.enabled);
            EXPECT_EQ(zoom->isChecked(), c.checked);
        }
    }
    // A whole popup by position.
    EXPECT_EQ(EnableMenuItem(Menu, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_FALSE(Bar()->actions()[1]->isEnabled());
    // The bar has positions 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(EnableMenuItem(Menu, 3, MF_BYPOSITION | MF_GRAYED), -1);
    EXPECT_EQ(EnableMenuItem(nullptr, 531, MF_ENABLED), -1);
}

TEST_F(MenuTest, ChoosingAnItemPostsItsCommandAndGrayedItemsCannotBeChosen) {
    Item("&File", 0)->trigger();
    EXPECT_TRUE(Window->Commands.empty()) << "posted, not sent";
    ProcessPendingMessages();
    ASSERT_EQ(Window->Commands, std::vector<int>({24330}));
    EXPECT_EQ(Window->FromKey, std::vector<int>({0}));
    // Empties the lists, so that the next Take shows nothing but what the grayed item posts.
    Take();
    Item("&Edit", 0)->trigger(); // grayed
    EXPECT_TRUE(Take().empty());
    // MF_BYCOMMAND is zero, so flags without MF_BYPOSITION mean that 24321 is a command number.
    EnableMenuItem(Menu, 24321, MF_ENABLED);
    Item("&Edit", 0)->trigger();
    EXPECT_EQ(Take(), std::vector<int>({24321}));
}

// Items added and removed while the program runs, as its recent files are.
TEST_F(MenuTest, ItemsAppendedToAPopupShowPostAndGoAgain) {
    HMENU file = GetSubMenu(Menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetSubMenu(Menu, 0), file) << "the same popup, the same handle";
    EXPECT_NE(GetSubMenu(Menu, 1), file);
    EXPECT_EQ(GetSubMenu(Menu, 3), nullptr);
    EXPECT_EQ(GetSubMenu(nullptr, 0), nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 3);

    EXPECT_TRUE(AppendMenu(file, MF_SEPARATOR, 0, nullptr));
    // The text is UTF-8, here with a two-byte letter, and a doubled ampersand stands for a literal
    // one instead of a mnemonic. The item keeps the text undecoded as far as ampersands go, as the
    // comparison below shows.
    EXPECT_TRUE(AppendMenu(file, MF_ENABLED, 600, "&1 /tmp/wasser-\xC3\xBC && co.xyz"));
    EXPECT_TRUE(AppendMenu(file, MF_GRAYED, 601, "&2 b.xyz"));
    EXPECT_FALSE(AppendMenu(Menu, MF_ENABLED, 602, "a menu bar is no popup"));
    EXPECT_FALSE(AppendMenu(file, MF_ENABLED, 602, nullptr));
    // Three items from the table and three appended. The two refused calls with 602 must not leave
    // anything behind.
    EXPECT_EQ(GetMenuItemCount(file), 6);
    EXPECT_TRUE(Item("&File", 3)->isSeparator());
    EXPECT_EQ(Item("&File", 4)->text(), QString::fromUtf8("&1 /tmp/wasser-\xC3\xBC && co.xyz"));
    EXPECT_EQ(GetMenuState(Menu, 601, MF_BYCOMMAND), MF_GRAYED);

    Item("&File", 4)->trigger();
    Item("&File", 5)->trigger(); // grayed
    EXPECT_EQ(Take(), std::vector<int>({600}));

    EXPECT_TRUE(DeleteMenu(Menu, 600, MF_BYCOMMAND)); // found in the bar's popups
    EXPECT_FALSE(DeleteMenu(Menu, 600, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(Menu, 600, MF_BYCOMMAND), 0xFFFFFFFFu);
    // Deleting 600 at position 4 moved 601 from 5 to 4, so position 5 is now past the end. The
    // calls below go from the back, 4 and then 3, so that no deletion shifts an item still to be
    // deleted.
    EXPECT_FALSE(DeleteMenu(file, 5, MF_BYPOSITION));
    EXPECT_TRUE(DeleteMenu(file, 4, MF_BYPOSITION)); // the item 601
    EXPECT_EQ(GetMenuState(Menu, 601, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION)); // the separator
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(Item("&File", 2)->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(Item("&File", 3), nullptr);
    EXPECT_EQ(GetMenuState(Menu, 24330, MF_BYCOMMAND), MF_ENABLED);
}

TEST_F(MenuTest, AcceleratorsSendTheirCommandUnlessTheItemIsGrayed) {
    QWidget* frame = FrameWidget(Window->HWindow);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> commands;
    };
    // Ctrl+Shift+S still matches because its entry is a control character, which Shift doesn't
    // change. The Insert and F1 entries are key codes and need exactly their modifiers, so
    // Shift+Insert and Ctrl+F1 send nothing.
    const std::vector<Case> before = {
        {Qt::Key_S, Qt::ControlModifier, {530}},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {530}}, // still ^S
        {Qt::Key_S, Qt::NoModifier, {}},
        {Qt::Key_S, Qt::AltModifier, {}},
        {Qt::Key_N, Qt::ControlModifier, {}},      // Zoom In is grayed
        {Qt::Key_Insert, Qt::ControlModifier, {}}, // Copy is grayed
        {Qt::Key_Insert, Qt::ShiftModifier, {}},
        {Qt::Key_F1, Qt::NoModifier, {550}}, // no item: always sent
        {Qt::Key_F1, Qt::ControlModifier, {}},
    };
    for (const Case& c : before) {
        QTest::keyClick(frame, c.key, c.modifiers);
        EXPECT_EQ(Take(), c.commands) << c.key << " " << c.modifiers;
    }
    EnableMenuItem(Menu, 531, MF_ENABLED);
    EnableMenuItem(Menu, 24321, MF_ENABLED);
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_Insert, Qt::ControlModifier);
    ProcessPendingMessages();
    // Read before Take, which clears it. Both entries are 1, since both commands came from keys.
    EXPECT_EQ(Window->FromKey, std::vector<int>({1, 1}));
    EXPECT_EQ(Take(), std::vector<int>({531, 24321}));

    // Keys pressed in a child window of the main window count too.
    TWindow* child = new TWindow(Window, nullptr);
    ASSERT_EQ(App.MakeWindow(child), child);
    QTest::keyClick(ClientWidget(child->HWindow), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Take(), std::vector<int>({530}));
}

TEST_F(MenuTest, MnemonicsOpenThePopupAndChooseTheItem) {
    QWidget* frame = FrameWidget(Window->HWindow);
    frame->activateWindow();
    // Qt matches a menu bar's mnemonics as shortcuts of the active window, so without activation
    // Alt+F could go unheard.
    QApplication::setActiveWindow(frame);
    QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
    ProcessPendingMessages();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "Alt+F opens the File popup";
    // Inside an open popup the mnemonic letter works without Alt.
    QTest::keyClick(popup, Qt::Key_O);
    EXPECT_EQ(Take(), std::vector<int>({24330}));
}

TEST(Accelerators, TableEntriesMatchTheirKeys) {
    RegisterAccelerators("KINDS", AcceleratorTable{{
                                      {3, 0, 1},   // ^C
                                      {'a', 0, 2}, // the character a
                                      {'B', 0, 3}, // the character B (shifted)
                                      {'7', 0, 4},
                                      {VK_DELETE, FVIRTKEY | FSHIFT | FALT, 5},
                                      {'Q', FVIRTKEY | FCONTROL, 6},
                                  }});
    HACCEL table = LoadAccelerators(nullptr, "kinds");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAccelerators(nullptr, "KINDS"), table);
    struct Case {
        WORD key;
        BYTE modifiers;
        int command;
    };
    // Keys come in as key codes, letters in upper case, and the modifiers decide the character.
    // 'A' without Shift is the character a and gives 2; with Shift it is A, which has no entry.
    // Ctrl+C becomes 67 - 64 = 3 and matches with or without Shift, but not with Alt. FVIRTKEY
    // entries want the exact set: Ctrl+Shift+Q misses the Ctrl+Q entry.
    const Case cases[] = {
        {'C', FCONTROL, 1},
        {'C', FCONTROL | FSHIFT, 1},
        {'C', FCONTROL | FALT, -1},
        {'C', 0, -1},
        {'A', 0, 2},
        {'A', FSHIFT, -1},
        {'B', FSHIFT, 3},
        {'B', 0, -1},
        {'7', 0, 4},
        {VK_DELETE, FSHIFT | FALT, 5},
        {VK_DELETE, FSHIFT, -1},
        {'Q', FCONTROL, 6},
        {'Q', FCONTROL | FSHIFT, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAcceleratorCommand(table, c.key, c.modifiers), c.command)
            << c.key << " " << int(c.modifiers);
    EXPECT_EQ(LoadAccelerators(nullptr, "MISSING"), nullptr);
    EXPECT_EQ(FindAcceleratorCommand(nullptr, 'C', FCONTROL), -1);
}

// Resource names compare without case in the user's locale too: in Turkish, the C library's
// toupper leaves 'i' as it is, which made "Edit_Keys" a name of its own.
TEST(Accelerators, ResourceNamesCompareWithoutCaseInATurkishLocale) {
    // Made before the first registration, so that storing a name and looking it up both happen
    // under this locale.
    TurkishLocale turkish;
    ASSERT_TRUE(turkish.made()) << "no tr_TR.UTF-8 in " KELVANE_TEST_LOCALES;
    RegisterAccelerators("EDIT_KEYS", AcceleratorTable{{{'i', 0, 7}}});
    HACCEL table = LoadAccelerators(nullptr, "Edit_Keys");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAccelerators(nullptr, "edit_keys"), table);
    EXPECT_EQ(FindAcceleratorCommand(table, 'I', 0), 7);
    // Every name from here on holds an i that changes case between registering and lookup, the one
    // letter where Turkish case rules differ.
    RegisterMenu("Insert", MenuTemplate{{{"&Insert", {{"&Item", 540}}}}});
    EXPECT_NE(FindMenuTemplate("INSERT"), nullptr);
    EXPECT_NE(LoadMenu(nullptr, "insert"), nullptr);
    RegisterDialog("info", DialogTemplate{});
    EXPECT_NE(FindDialogTemplate("INFO"), nullptr);
}

TEST(Menus, UnknownMenuNameGivesNoMenuBar) {
    TWindow window(nullptr, "No menu");
    // An unknown name is refused, yet the window can still be created, just without a bar. Its
    // client area then keeps the full 640 by 480.
    EXPECT_FALSE(window.AssignMenu("NO_SUCH_MENU"));
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(GetMenu(window.HWindow), nullptr);
    RECT rc;
    GetClientRect(window.HWindow, &rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    EXPECT_EQ(LoadMenu(nullptr, "NO_SUCH_MENU"), nullptr);

    // A menu attached later, and replaced.
    RegisterTestMenu();
    // On a window that already exists the menu is attached at once, and the bar takes its height
    // from the client area.
    EXPECT_TRUE(window.AssignMenu("TEST_COMMANDS"));
    HMENU first = GetMenu(window.HWindow);
    ASSERT_NE(first, nullptr);
    GetClientRect(window.HWindow, &rc);
    EXPECT_LT(rc.bottom, 480);
    HMENU second = LoadMenu(nullptr, "TEST_COMMANDS");
    // SetMenu destroys the menu it replaces, so a handle fetched earlier with GetMenu is dead
    // afterwards: its item count is -1.
    EXPECT_TRUE(SetMenu(window.HWindow, second));
    EXPECT_EQ(GetMenu(window.HWindow), second);
    EXPECT_EQ(GetMenuItemCount(first), -1) << "the replaced menu is gone";
    EXPECT_TRUE(SetMenu(window.HWindow, nullptr));
    EXPECT_EQ(GetMenu(window.HWindow), nullptr);
    // Never attached to a window, so it has to be destroyed by hand. A second call on the same
    // handle answers false.
    HMENU loose = LoadMenu(nullptr, "TEST_COMMANDS");
    EXPECT_TRUE(DestroyMenu(loose));
    EXPECT_FALSE(DestroyMenu(loose));
    window.Destroy();
    ProcessPendingMessages();
}

} // namespace

int main(int argc, char** argv) {
    // The result becomes the exit status, by which a test runner learns of failures.
    return support::RunQtTests(argc, argv);
}
