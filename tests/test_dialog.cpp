// Dialogs built from templates and their controls, headless.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/help.h"
#include "platform/resource.h"
#include "platform/testhooks.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Takes position and size in dialog units, not pixels, in the order kind, id, text, x, y, cx, cy,
// style. Five neighbouring arguments are plain ints, so a swapped pair compiles and shows up as a
// misplaced control.
DialogControlTemplate Control(ControlKind kind, int id, const char* text, int x, int y, int cx,
                              int cy, DWORD style) {
    DialogControlTemplate c;
    c.kind = kind;
    c.id = id;
    c.text = text;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.style = style;
    return c;
}

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Limits and contents are set by the control objects, so the edit style carries just the frame and
// the tab stop.
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP;
constexpr DWORD kButton = WS_TABSTOP;

// A small dialog of each kind of control.
DialogTemplate TestTemplate() {
    // Coordinates here are dialog units too; the placement tests recompute the expected pixels
    // from these same numbers, so changing x, y, cx or cy means changing the literals 32, 24, 180
    // and 130 there.
    DialogTemplate t;
    t.caption = "Test Options";
    t.x = 32;
    t.y = 24;
    t.cx = 180;
    t.cy = 130;
    t.style = kPopup;
    // The order matters to several tests. Tab follows it; WS_GROUP on 330 opens the group of radio
    // buttons 320 to 322, and WS_GROUP on 323 opens the next one with 323 and 324; the list box
    // must stay at index 11, where the sorting test changes its style. The check boxes have no
    // WS_TABSTOP, so Tab passes over them.
    t.controls = {
        Control(ControlKind::Edit, 310, "", 5, 5, 25, 12, kEdit),
        Control(ControlKind::StaticText, -1, "Bond &Width", 40, 6, 50, 8, SS_LEFT),
        Control(ControlKind::Edit, 311, "", 5, 20, 25, 12, kEdit),
        Control(ControlKind::CheckBox, 340, "Show Atoms", 10, 70, 70, 12, BS_AUTOCHECKBOX),
        Control(ControlKind::CheckBox, 341, "Manual", 10, 85, 70, 12, BS_CHECKBOX),
        Control(ControlKind::GroupBox, 330, "", 95, 20, 80, 40, WS_GROUP),
        Control(ControlKind::RadioButton, 320, "One", 100, 25, 60, 10,
                BS_AUTORADIOBUTTON | WS_TABSTOP),
        Control(ControlKind::RadioButton, 321, "Two", 100, 35, 60, 10,
                BS_AUTORADIOBUTTON | WS_TABSTOP),
        Control(ControlKind::RadioButton, 322, "Three", 100, 45, 60, 10,
                BS_AUTORADIOBUTTON | WS_TABSTOP),
        Control(ControlKind::RadioButton, 323, "Other group", 100, 60, 60, 10,
                BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
        Control(ControlKind::RadioButton, 324, "Plain", 100, 70, 60, 10,
                BS_RADIOBUTTON | WS_TABSTOP),
        Control(ControlKind::ListBox, 350, "", 10, 100, 69, 23,
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY),
        Control(ControlKind::PushButton, IDOK, "OK", 111, 64, 27, 14, kButton),
        Control(ControlKind::PushButton, IDCANCEL, "Cancel", 111, 87, 27, 14, kButton),
        Control(ControlKind::PushButton, 11, "Help", 111, 110, 27, 14, kButton),
    };
    return t;
}

// A dialog over the test template that counts its calls and answers CanClose
// as told.
class ProbeDialog : public TDialog {
public:
    // Each control object is tied to a template control by its id, and has no window until the
    // dialog is created. The last argument of the edits is their character limit, 5 and 9.
    // Commands from button 11 and list box 350 are routed to the handlers below.
    ProbeDialog(TWindowsObject* parent, const char* name = "TESTDIALOG") : TDialog(parent, name) {
        Width = new TEdit(this, 310, 5);
        Color = new TEdit(this, 311, 9);
        Atoms = new TCheckBox(this, 340);
        Manual = new TCheckBox(this, 341);
        Radio[0] = new TRadioButton(this, 320);
        Radio[1] = new TRadioButton(this, 321);
        Radio[2] = new TRadioButton(this, 322);
        Other = new TRadioButton(this, 323);
        Plain = new TRadioButton(this, 324);
        List = new TListBox(this, 350);
        OnCommand(11, &ProbeDialog::HandleHelp);
        OnCommand(350, &ProbeDialog::HandleList);
    }
    // ExecDialog deletes the dialog, so a test can learn of the deletion only from a flag outside
    // the object. That flag must outlive the dialog.
    ~ProbeDialog() override {
        if (destroyed)
            *destroyed = true;
    }

    void SetupWindow() override {
        // The base call comes first because fill uses the controls, and they need their windows
        // before text, marks or lines can be put into them.
        TDialog::SetupWindow();
        ++setups;
        if (fill)
            fill(*this);
    }
    BOOL CanClose() override {
        // Counts refused requests as well as granted ones, which lets a test tell a dialog that
        // asked and stayed open from one that did not ask.
        ++canCloses;
        return allowClose ? TRUE : FALSE;
    }
    void HandleHelp(TMessage&) {
        ++helps;
        // The window and the number 401 passed here are what the button test expects to find in
        // the recorded help request.
        WinHelp(HWindow, "kelvane.hlp", HELP_INDEX, 401);
    }
    // For a control's notification the high word of LP holds the code, such as LBN_SELCHANGE; the
    // codes are kept in order of arrival.
    void HandleList(TMessage& msg) { listCodes.push_back(msg.LP.Hi); }

    TEdit* Width;
    TEdit* Color;
    TCheckBox* Atoms;
    TCheckBox* Manual;
    TRadioButton* Radio[3];
    TRadioButton* Other;
    TRadioButton* Plain;
    TListBox* List;

    // Optional; runs at the end of SetupWindow, so it has to be set before the dialog is executed
    // or created.
    std::function<void(ProbeDialog&)> fill;
    bool allowClose = true;
    int setups = 0;
    int canCloses = 0;
    int helps = 0;
    std::vector<WORD> listCodes;
    // Null means that nobody watches for the deletion.
    bool* destroyed = nullptr;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts every test from the plain template, so a test that registers a changed one under
        // the same name does not affect the next.
        ClearResources();
        RegisterDialog("TESTDIALOG", TestTemplate());
    }
    void TearDown() override {
        // The hooks go first, so no callback of a finished test can run during the rest of the
        // cleanup. The request list is emptied after HELP_QUIT so that anything recorded by that
        // call goes with it, and pending messages are handled last.
        SetModalDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        WinHelp(nullptr, "kelvane.hlp", HELP_QUIT, 0);
        ClearHelpRequests();
        ProcessPendingMessages(200);
    }

    // Runs a probe dialog through ExecDialog with the hook acting on it.
    int Run(ProbeDialog* dialog, std::function<void(ProbeDialog&)> act) {
        // The cast holds because the dialog executed under this hook is the ProbeDialog given to
        // Run. The hook lasts as long as this scope, so the reference to act stays valid while it
        // can be called.
        ScopedModalDialogHook hook([&act](TDialog& d) { act(static_cast<ProbeDialog&>(d)); });
        // The dialog is deleted by the time this returns. Callers must not touch their pointer
        // after Run; whatever they want to check is read, or copied out, inside act.
        return dialog->GetApplication()->ExecDialog(dialog);
    }
};

TEST_F(DialogTest, ControlsStandAtTheirTemplatePlacesInPixels) {
    auto* dialog = new ProbeDialog(nullptr);
    Run(dialog, [](ProbeDialog& d) {
        // Base units: a horizontal dialog unit is baseX / 4 pixels, a
        // vertical one baseY / 8; MapDialogRect of (4, 8) gives them.
        RECT units{4, 8, 0, 0};
        // A failing ASSERT returns from this lambda, not from the test. The dialog then ends as
        // cancelled and Run returns normally.
        ASSERT_TRUE(MapDialogRect(d.HWindow, &units));
        const int bx = units.left;
        const int by = units.top;
        // The base units depend on the font, so the test accepts a range and derives the other
        // expectations from the measured values.
        EXPECT_GE(bx, 4);
        EXPECT_LE(bx, 20);
        EXPECT_GE(by, 8);
        EXPECT_LE(by, 40);

        RECT client{};
        ASSERT_TRUE(GetClientRect(d.HWindow, &client));
        // Multiplication comes before division to keep the fraction: with bx = 7 the width is 180
        // * 7 / 4 = 315, while 7 / 4 first would give 180.
        EXPECT_EQ(client.right, 180 * bx / 4);
        EXPECT_EQ(client.bottom, 130 * by / 8);

        char caption[64];
        GetWindowText(d.HWindow, caption, sizeof caption);
        EXPECT_STREQ(caption, "Test Options");

        for (const DialogControlTemplate& c : TestTemplate().controls) {
            // The id -1 marks a label that is not addressed by id, so it cannot be looked up here.
            if (c.id == -1)
                continue;
            RECT r{};
            ASSERT_TRUE(ControlRect(d, c.id, &r)) << c.id;
            EXPECT_EQ(r.left, c.x * bx / 4) << c.id;
            EXPECT_EQ(r.top, c.y * by / 8) << c.id;
            EXPECT_EQ(r.right - r.left, c.cx * bx / 4) << c.id;
            // With by = 16 the 23-unit list box asks for 23 * 16 / 8 = 46 pixels, and this bound
            // lets it be up to 77 high.
            if (c.kind == ControlKind::ListBox) // grown to whole lines, by less than one
                EXPECT_LT(r.bottom - r.top - c.cy * by / 8, 2 * by) << c.id;
            else
                EXPECT_EQ(r.bottom - r.top, c.cy * by / 8) << c.id;
            EXPECT_NE(GetDlgItem(d.HWindow, c.id), nullptr) << c.id;
        }
        EXPECT_EQ(ControlText(d, IDCANCEL), "Cancel");
        EXPECT_EQ(ControlText(d, 340), "Show Atoms");
        EXPECT_EQ(GetDlgItem(d.HWindow, 999), nullptr);
        // The control object and the template's control are one window.
        EXPECT_EQ(d.Width->HWindow, GetDlgItem(d.HWindow, 310));
        EXPECT_EQ(GetParent(d.Width->HWindow), d.HWindow);
        // The dialog shows what it holds: a white-ish client with controls.
        EXPECT_FALSE(WindowScreenImage(d.HWindow).isNull());
    });
}

TEST_F(DialogTest, DialogIsPlacedRelativeToItsParentsClientArea) {
    // The parent lives on the stack and outlasts the dialog, which ExecDialog deletes inside Run.
    TWindow parent(nullptr, "main");
    parent.Attr.X = 100;
    parent.Attr.Y = 50;
    ASSERT_TRUE(parent.Create());
    auto* dialog = new ProbeDialog(&parent);
    Run(dialog, [&parent](ProbeDialog& d) {
        RECT units{4, 8, 0, 0};
        MapDialogRect(d.HWindow, &units);
        POINT origin{0, 0};
        // The template's x and y count from the parent's client area, so its origin is turned into
        // screen coordinates first; caption and border of the parent are thereby left out of the
        // sum.
        ClientToScreen(parent.HWindow, &origin);
        QWidget* frame = FrameWidget(d.HWindow);
        ASSERT_NE(frame, nullptr);
        // With base units of 8 by 16 the dialog stands 32 * 8 / 4 = 64 pixels right of and 24 * 16
        // / 8 = 48 pixels below that origin.
        EXPECT_EQ(frame->pos(),
                  QPoint(origin.x + 32 * units.left / 4, origin.y + 24 * units.top / 8));
        EXPECT_EQ(frame->parentWidget(), FrameWidget(parent.HWindow)->window());
    });
}

// How a dialog ends, by what the user does.
TEST_F(DialogTest, EndsByOkCancelEscapeEnterAndCloseBox) {
    // canCloses is the number of times the dialog asks CanClose: once on the ways that end in
    // IDOK, not at all on cancelling or on EndDialog. endsInHook is false just for the row where
    // the action does nothing.
    struct Case {
        const char* what;
        std::function<void(ProbeDialog&)> act;
        int result;
        int canCloses;
        bool endsInHook = true;
    };
    const Case cases[] = {
        {"OK button", [](ProbeDialog& d) { ClickControl(d, IDOK); }, IDOK, 1},
        {"Cancel button", [](ProbeDialog& d) { ClickControl(d, IDCANCEL); }, IDCANCEL, 0},
        {"Escape", [](ProbeDialog& d) { PressKey(d, VK_ESCAPE); }, IDCANCEL, 0},
        {"close box", [](ProbeDialog& d) { ClickCloseBox(d); }, IDCANCEL, 0},
        {"Enter in an edit field",
         [](ProbeDialog& d) {
             SetFocus(d.Width->HWindow);
             PressKey(d, VK_RETURN);
         },
         IDOK, 1},
        {"Enter on a check box",
         [](ProbeDialog& d) {
             SetFocus(d.Atoms->HWindow);
             PressKey(d, VK_RETURN);
         },
         IDOK, 1},
        {"Enter on the Cancel button",
         [](ProbeDialog& d) {
             // Enter presses the focused push button instead of OK, so this row ends in IDCANCEL
             // without asking CanClose, unlike Enter on an edit field or a check box.
             SetFocus(GetDlgItem(d.HWindow, IDCANCEL));
             PressKey(d, VK_RETURN);
         },
         IDCANCEL, 0},
        {"WM_CLOSE", [](ProbeDialog& d) { SendMessage(d.HWindow, WM_CLOSE, 0, 0); }, IDCANCEL, 0},
        {"EndDialog", [](ProbeDialog& d) { EndDialog(d.HWindow, 7); }, 7, 0},
        {"nothing: ends as cancelled after the hook", [](ProbeDialog&) {}, IDCANCEL, 0, false},
    };
    for (const Case& c : cases) {
        bool destroyed = false;
        // Starts at -1, which no row expects, so a hook that did not run makes the comparison
        // fail. The count is copied inside the hook because the object is gone afterwards.
        int canCloses = -1;
        auto* dialog = new ProbeDialog(nullptr);
        dialog->destroyed = &destroyed;
        int result = Run(dialog, [&](ProbeDialog& d) {
            c.act(d);
            canCloses = d.canCloses;
            EXPECT_EQ(d.HasEnded(), c.endsInHook ? TRUE : FALSE) << c.what;
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(canCloses, c.canCloses) << c.what;
        EXPECT_TRUE(destroyed) << c.what << ": ExecDialog deletes the object";
    }
}

// The OK button and Enter each ask CanClose once, which makes 2 while it refuses. Without the
// later permission the dialog would end as cancelled when the hook returns, and the IDOK at the
// end would not be reached.
TEST_F(DialogTest, CanCloseFalseKeepsTheDialogOpen) {
    auto* dialog = new ProbeDialog(nullptr);
    dialog->allowClose = false;
    int result = Run(dialog, [](ProbeDialog& d) {
        ClickControl(d, IDOK);
        PressKey(d, VK_RETURN);
        EXPECT_EQ(d.canCloses, 2);
        EXPECT_FALSE(d.HasEnded());
        EXPECT_TRUE(IsWindowVisible(d.HWindow));
        d.allowClose = true;
        ClickControl(d, IDOK);
        EXPECT_TRUE(d.HasEnded());
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(DialogTest, SetupWindowRunsOnceWithTheControlsThere) {
    auto* dialog = new ProbeDialog(nullptr);
    // Set before Run, since SetupWindow is called during ExecDialog, ahead of the hook that checks
    // the results.
    dialog->fill = [](ProbeDialog& d) {
        d.Width->SetText("0.06");
        d.Color->Insert("1");
        d.Atoms->Check();
        d.Radio[1]->Check();
        d.List->AddString("XYZ");
        d.List->AddString("PDB");
        d.List->SetSelIndex(1);
    };
    Run(dialog, [](ProbeDialog& d) {
        EXPECT_EQ(d.setups, 1);
        EXPECT_EQ(ControlText(d, 310), "0.06");
        EXPECT_EQ(ControlText(d, 311), "1");
        EXPECT_EQ(IsDlgButtonChecked(d.HWindow, 340), BF_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d.HWindow, 321), BF_CHECKED);
        // For a list box ControlText gives the selected line, here index 1.
        EXPECT_EQ(ControlText(d, 350), "PDB");
        // The first control with a tab stop has the focus.
        EXPECT_EQ(FocusedControl(d), 310);
    });
}

TEST_F(DialogTest, UnknownTemplateFailsWithMinusOne) {
    bool destroyed = false;
    auto* dialog = new ProbeDialog(nullptr, "NOSUCHDIALOG");
    // Even when no window could be made ExecDialog deletes the object, so the caller has nothing
    // to free on -1. The hook is not called because there is no dialog to act on.
    dialog->destroyed = &destroyed;
    bool hookRan = false;
    ScopedModalDialogHook hook([&hookRan](TDialog&) { hookRan = true; });
    EXPECT_EQ(dialog->GetApplication()->ExecDialog(dialog), -1);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(hookRan);
}

TEST_F(DialogTest, EditFieldTakesAtMostItsLimitAndGivesItsFirstLine) {
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        TEdit& e = *d.Width; // 5 characters
        // The limit of 5 applies to typed text and to SetText alike: the surplus characters are
        // dropped, and the rest is kept.
        TypeText(d, 310, "123456789");
        EXPECT_EQ(ControlText(d, 310), "12345");
        e.SetText("1234567");
        EXPECT_EQ(e.GetText(), "12345");
        e.Clear();
        EXPECT_EQ(e.GetLineLength(0), 0);
        e.Insert("0.2");
        EXPECT_EQ(ControlText(d, 310), "0.2");
        // With false the typing adds to the text already there, so "0.2" becomes "0.25".
        TypeText(d, 310, "5", false);
        EXPECT_EQ(ControlText(d, 310), "0.25");

        char buf[10];
        EXPECT_EQ(e.GetLineLength(0), 4);
        EXPECT_TRUE(e.GetLine(buf, sizeof buf, 0));
        EXPECT_STREQ(buf, "0.25");
        // GetLine gives the whole line or nothing: "0.25" needs 5 bytes with its NUL, and a buffer
        // of 4 gets an empty string. GetText below cuts instead, so a size of 3 yields 2
        // characters and the NUL.
        EXPECT_FALSE(e.GetLine(buf, 4, 0)) << "no room for the NUL";
        EXPECT_STREQ(buf, "");
        EXPECT_FALSE(e.GetLine(buf, sizeof buf, 1)) << "there is one line";
        EXPECT_EQ(e.GetLineLength(1), 0);
        EXPECT_EQ(e.GetText(buf, 3), 2);
        EXPECT_STREQ(buf, "0.");

        // An end of -1 means up to the end of the text.
        e.DeleteSubText(0, -1);
        EXPECT_EQ(e.GetText(), "");
        // The 9-character field keeps blanks and signs as typed.
        TypeText(d, 311, " +7e1 ");
        EXPECT_EQ(d.Color->GetText(), " +7e1 ");
        EXPECT_EQ(GetDlgItemText(d.HWindow, 311, buf, sizeof buf), 6);
    });
}

TEST_F(DialogTest, RadioButtonsClearTheOthersOfTheirGroupOnly) {
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        // One character for each id from 320 to 324, x for marked, so the first three positions
        // are one group and the last two the other.
        auto marks = [&d] {
            std::string s;
            for (int id = 320; id <= 324; ++id)
                s += IsDlgButtonChecked(d.HWindow, id) == BF_CHECKED ? 'x' : '.';
            return s;
        };
        ClickControl(d, 320);
        EXPECT_EQ(marks(), "x....");
        ClickControl(d, 322);
        EXPECT_EQ(marks(), "..x..");
        ClickControl(d, 322); // clicking a marked one keeps it marked
        EXPECT_EQ(marks(), "..x..");
        ClickControl(d, 323); // another group
        EXPECT_EQ(marks(), "..xx.");
        // Marking from the program clears the rest of the group just as a click does: 322 loses
        // its mark, while 323 in the next group keeps its own.
        d.Radio[0]->Check();
        EXPECT_EQ(marks(), "x..x.");
        EXPECT_EQ(d.Radio[0]->GetCheck(), BF_CHECKED);
        EXPECT_EQ(d.Radio[2]->GetCheck(), BF_UNCHECKED);
        ClickControl(d, 324); // BS_RADIOBUTTON does not mark itself
        EXPECT_EQ(marks(), "x..x.");
        // Button 324 shares its group with 323, yet 323 stays marked: a button without the
        // automatic style leaves clearing the others to the program.
        d.Plain->Check();
        EXPECT_EQ(marks(), "x..xx");
        // Unmarking does not choose a replacement, so a group can be left with no mark at all.
        d.Radio[0]->Uncheck();
        EXPECT_EQ(marks(), "...xx");
    });
}

TEST_F(DialogTest, CheckBoxesToggleThemselvesUnlessManual) {
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        EXPECT_EQ(d.Atoms->GetCheck(), BF_UNCHECKED);
        ClickControl(d, 340);
        EXPECT_EQ(d.Atoms->GetCheck(), BF_CHECKED);
        ClickControl(d, 340);
        EXPECT_EQ(d.Atoms->GetCheck(), BF_UNCHECKED);
        d.Atoms->SetCheck(BF_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d.HWindow, 340), BF_CHECKED);
        d.Atoms->Toggle();
        EXPECT_EQ(d.Atoms->GetCheck(), BF_UNCHECKED);

        // BS_CHECKBOX reports the click but leaves the mark to the program, so the state changes
        // only with the Check call that follows.
        ClickControl(d, 341);
        EXPECT_EQ(d.Manual->GetCheck(), BF_UNCHECKED);
        d.Manual->Check();
        EXPECT_EQ(d.Manual->GetCheck(), BF_CHECKED);
    });
}

TEST_F(DialogTest, ListBoxSelectsByIndexAndAnswersMinusOneWithoutSelection) {
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        TListBox& list = *d.List;
        EXPECT_EQ(list.GetSelIndex(), -1);
        const char* lines[] = {"PDB", "XYZ", "GaussianOutput", "A", "B", "C", "D", "E"};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(list.AddString(lines[i]), i) << "not sorted: line i is the i-th added";
        EXPECT_EQ(list.GetCount(), 8);
        EXPECT_EQ(list.GetString(2), "GaussianOutput");
        EXPECT_EQ(list.GetSelIndex(), -1);

        // Success is reported as 0, not as the index selected; failure is LB_ERR.
        EXPECT_EQ(list.SetSelIndex(2), 0);
        EXPECT_EQ(list.GetSelIndex(), 2);
        char buf[8];
        // The result counts the characters copied without the NUL: a buffer of 8 holds 7 of the 14
        // in "GaussianOutput".
        EXPECT_EQ(list.GetSelString(buf, sizeof buf), 7);
        EXPECT_STREQ(buf, "Gaussia");

        // The last line comes into view in the 23-unit-high list.
        auto* widget = static_cast<QListWidget*>(DialogControlWidget(d, 350));
        EXPECT_EQ(list.SetSelIndex(7), 0);
        // Intersecting is enough, so a line that is partly in view passes.
        EXPECT_TRUE(widget->viewport()->rect().intersects(widget->visualItemRect(widget->item(7))));

        for (int bad : {8, 100, -1, -5}) {
            // A valid line is selected again before each bad index; otherwise the -1 checked below
            // could be left over from the round before.
            list.SetSelIndex(1);
            EXPECT_EQ(list.SetSelIndex(bad), LB_ERR) << bad;
            EXPECT_EQ(list.GetSelIndex(), -1) << bad << " selects nothing";
        }
        EXPECT_TRUE(d.listCodes.empty()) << "the program's changes notify nothing";

        ClickListLine(d, 350, 4);
        EXPECT_EQ(list.GetSelIndex(), 4);
        ClickListLine(d, 350, 3, true);
        EXPECT_EQ(list.GetSelIndex(), 3);
        ASSERT_FALSE(d.listCodes.empty());
        // Just the first and the last code are checked, because a double click may bring selection
        // changes of its own before LBN_DBLCLK.
        EXPECT_EQ(d.listCodes.front(), LBN_SELCHANGE);
        EXPECT_EQ(d.listCodes.back(), LBN_DBLCLK);

        EXPECT_EQ(list.DeleteString(0), 7);
        EXPECT_EQ(list.GetString(0), "XYZ");
        list.ClearList();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetSelIndex(), -1);
        EXPECT_EQ(list.SetSelIndex(0), LB_ERR);
    });
}

TEST_F(DialogTest, SortedListBoxKeepsItsLinesInOrder) {
    DialogTemplate t = TestTemplate();
    // Index 11 is the list box of TestTemplate. Registering under the same name again replaces the
    // template from SetUp, and this has to happen before the dialog is run.
    t.controls[11].style |= LBS_SORT;
    RegisterDialog("TESTDIALOG", t);
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        for (const char* line : {"pdb", "XYZ", "Gaussian", "ABC"})
            d.List->AddString(line);
        std::string order;
        for (int i = 0; i < d.List->GetCount(); ++i)
            order += d.List->GetString(i) + " ";
        // The order ignores case: by character codes "XYZ" would come before "pdb".
        EXPECT_EQ(order, "ABC Gaussian pdb XYZ ");
    });
}

TEST_F(DialogTest, DisabledControlsTakeNoInputAndADisabledOkIgnoresEnter) {
    int result = Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        HWND ok = GetDlgItem(d.HWindow, IDOK);
        // EnableWindow answers whether the window was disabled before the call, not whether the
        // call worked. That is why disabling an enabled button gives false here and enabling it
        // again further down gives true.
        EXPECT_FALSE(EnableWindow(ok, FALSE));
        EXPECT_FALSE(IsWindowEnabled(ok));
        EXPECT_FALSE(ControlEnabled(d, IDOK));
        EXPECT_FALSE(ClickControl(d, IDOK));
        SetFocus(d.Width->HWindow);
        PressKey(d, VK_RETURN);
        EXPECT_FALSE(d.HasEnded());
        // With OK disabled Enter stops before CanClose is asked, so the count stays at 0.
        EXPECT_EQ(d.canCloses, 0);

        EnableWindow(d.Width->HWindow, FALSE);
        EXPECT_FALSE(TypeText(d, 310, "1"));
        EXPECT_EQ(ControlText(d, 310), "");
        EXPECT_TRUE(EnableWindow(d.Width->HWindow, TRUE)) << "was disabled";
        EXPECT_TRUE(TypeText(d, 310, "1"));

        EXPECT_TRUE(EnableWindow(ok, TRUE));
        // The focus moves to a different field before the last Enter, which now finds OK enabled
        // and ends the dialog with IDOK.
        SetFocus(d.Color->HWindow);
        EXPECT_EQ(FocusedControl(d), 311);
        PressKey(d, VK_RETURN);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(DialogTest, OtherButtonsSendTheirCommandAndKeepTheDialogOpen) {
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        // Catches the message boxes shown while it exists and keeps their owners for the check at
        // the end.
        MessageBoxRecorder boxes;
        ClickControl(d, 11);
        EXPECT_EQ(d.helps, 1);
        EXPECT_FALSE(d.HasEnded());
        ASSERT_EQ(HelpRequests().size(), 1u);
        EXPECT_EQ(HelpRequests()[0].window, d.HWindow);
        EXPECT_EQ(HelpRequests()[0].command, HELP_INDEX);
        EXPECT_EQ(HelpRequests()[0].data, 401u);
        // A message box owned by the dialog.
        EXPECT_EQ(MessageBox(d.HWindow, " Wrong Bond Color", "Kelvane::Options", MB_OK), IDOK);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].owner, d.HWindow);
    });
}

TEST_F(DialogTest, ControlObjectsDoNothingBeforeAndAfterTheDialogRuns) {
    // The object is on the stack, so it is run with Execute; ExecDialog would delete it. This also
    // lets the test question the same object before and after the run.
    ProbeDialog dialog(nullptr);
    dialog.Width->SetText("1");
    EXPECT_EQ(dialog.Width->GetText(), "");
    EXPECT_EQ(dialog.List->AddString("x"), LB_ERR);
    EXPECT_EQ(dialog.List->GetSelIndex(), -1);
    EXPECT_EQ(dialog.GetItemHandle(310), nullptr);
    {
        ScopedModalDialogHook hook([](TDialog& d) {
            static_cast<ProbeDialog&>(d).Width->SetText("1");
            EXPECT_EQ(ControlText(d, 310), "1");
            ClickControl(d, IDOK);
        });
        EXPECT_EQ(dialog.Execute(), IDOK);
    }
    // The run clears the handles of the dialog and its controls, which is how the control objects
    // know to answer with empty text or LB_ERR instead of using a window that is gone.
    EXPECT_EQ(dialog.HWindow, nullptr);
    EXPECT_EQ(dialog.Width->HWindow, nullptr);
    EXPECT_EQ(dialog.Width->GetText(), "");
    EXPECT_EQ(dialog.List->GetCount(), LB_ERR);
    EXPECT_FALSE(ClickControl(dialog, IDOK));
}

// Tab goes through the controls with a tab stop in template order.
TEST_F(DialogTest, TabVisitsTheTabStopsInTemplateOrder) {
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        // The starting focus is the first entry, so four presses of Tab give five ids.
        std::vector<int> order{FocusedControl(d)};
        for (int i = 0; i < 4; ++i) {
            PressKey(d, VK_TAB);
            order.push_back(FocusedControl(d));
        }
        EXPECT_EQ(order, std::vector<int>({310, 311, 320, 321, 322}));
    });
}

TEST_F(DialogTest, ModelessDialogShowsAtOnceAndOkDestroysItsWindow) {
    ProbeDialog dialog(nullptr);
    // Create returns with the dialog on screen and without a modal loop, so the test acts on it
    // directly and no hook is needed.
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(IsWindowVisible(dialog.HWindow));
    EXPECT_EQ(dialog.setups, 1);
    dialog.Width->SetText("3");
    ClickControl(dialog, IDOK);
    EXPECT_EQ(dialog.canCloses, 1);
    // The result stays in the object after its window has been destroyed.
    EXPECT_EQ(dialog.GetResult(), IDOK);
    EXPECT_EQ(dialog.HWindow, nullptr);
    EXPECT_EQ(dialog.Width->HWindow, nullptr);
}

// A test's modal hook never leaves a box or a file dialog waiting for a user.
TEST_F(DialogTest, UnderTheModalHookNothingWaitsForAUser) {
    Run(new ProbeDialog(nullptr), [](ProbeDialog& d) {
        EXPECT_EQ(MessageBox(d.HWindow, "a", "b", MB_OK), IDOK);
        // The answer is that of the default button: MB_DEFBUTTON2 makes it the second one, Cancel.
        EXPECT_EQ(MessageBox(d.HWindow, "a", "b", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
        std::string path = "*.xyz";
        // The dialog is allocated because ExecDialog deletes it. It answers as cancelled, and path
        // must then keep the pattern it came with.
        auto* files = new TFileDialog(&d, SD_FILEOPEN, path);
        EXPECT_EQ(d.GetApplication()->ExecDialog(files), IDCANCEL);
        EXPECT_EQ(path, "*.xyz");
        ClickControl(d, IDOK);
    });
}

// A dialog object made as a window's child waits for ExecDialog.
TEST_F(DialogTest, DialogIsNotCreatedWithItsParent) {
    TWindow parent(nullptr, "main");
    auto* dialog = new ProbeDialog(&parent);
    // Creating the parent leaves this child without a window and without a SetupWindow call; both
    // come with ExecDialog in Run.
    ASSERT_TRUE(parent.Create());
    EXPECT_EQ(dialog->HWindow, nullptr);
    EXPECT_EQ(dialog->setups, 0);
    EXPECT_EQ(Run(dialog, [](ProbeDialog& d) { ClickControl(d, IDOK); }), IDOK);
    EXPECT_TRUE(parent.Children().empty()) << "deleted and gone from its parent";
}

// Without a hook the dialog runs its own modal loop until the user ends it.
TEST_F(DialogTest, RealModalLoopEndsOnTheUsersKeys) {
    struct Case {
        const char* what;
        std::function<void(ProbeDialog&)> act;
        int result;
    };
    const Case cases[] = {
        {"typed and Enter",
         [](ProbeDialog& d) {
             TypeText(d, 310, "2.5");
             PressKey(d, VK_RETURN);
         },
         IDOK},
        {"Escape", [](ProbeDialog& d) { PressKey(d, VK_ESCAPE); }, IDCANCEL},
        {"close box", [](ProbeDialog& d) { ClickCloseBox(d); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        auto* dialog = new ProbeDialog(nullptr);
        bool modal = false;
        dialog->fill = [&](ProbeDialog& d) {
            // fill runs in SetupWindow, before the modal loop has started. The zero timer puts the
            // action off until the loop handles events, when the dialog is the active modal
            // window. The captured references stay valid because ExecDialog does not return before
            // the action has ended the dialog.
            QTimer::singleShot(0, [&d, &c, &modal] {
                // Recorded before acting, since the action ends the dialog and with it the modal
                // state.
                modal = QApplication::activeModalWidget() == FrameWidget(d.HWindow) && d.IsModal;
                c.act(d);
            });
        };
        int result = dialog->GetApplication()->ExecDialog(dialog);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_TRUE(modal) << c.what;
    }
}

} // namespace
