// The plot, input and chemistry option dialogs: what they show, what OK
// stores and refuses, and the help they ask for.

#include "settings/option.h"

#include "model/chemistr.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/testhooks.h"
#include "support/help_window.h"
#include "support/run_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Message texts and captions are compared character for character with the recorded boxes, so the
// leading and trailing spaces and the line break inside these strings count.
const char* const kCaption = "Kelvane::Options";
const char* const kElementMessage = " Wrong Atomic Number \n or Chemical Symbol";

// Compares field by field, so padding bytes in MPlotStyle play no part. Floats are compared by
// their bits: 0.0f and -0.0f differ, and a value that came back one rounding step off is noticed.
// A field added to MPlotStyle has to be added here too, or the tests that expect an unchanged
// style will not see it change.
bool SameStyle(const MPlotStyle& a, const MPlotStyle& b) {
    return std::memcmp(&a.SphereFactor, &b.SphereFactor, sizeof(float)) == 0 &&
           std::memcmp(&a.BondWidth, &b.BondWidth, sizeof(float)) == 0 &&
           a.BondColor == b.BondColor && std::memcmp(&a.Angle, &b.Angle, sizeof(float)) == 0 &&
           std::memcmp(&a.StereoAngle, &b.StereoAngle, sizeof(float)) == 0 &&
           a.ShowAtoms == b.ShowAtoms && a.ShowHydrogens == b.ShowHydrogens &&
           a.ShowBonds == b.ShowBonds && a.LabelAtoms == b.LabelAtoms &&
           a.OrientOnOpen == b.OrientOnOpen && a.ShadedSpheres == b.ShadedSpheres;
}

std::string GetWindowTextString(HWND window) {
    // The zeroed buffer yields an empty string when nothing is copied. A text of more than 127
    // characters would be cut, as the last byte is kept for the terminator.
    char buffer[128] = {};
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
}

// One entry for TypeText: the control's id and the text that takes the place of what the field
// held.
struct Typed {
    int id;
    const char* text;
};

// ---------------------------------------------------------- field text

TEST(OptionFieldText, ShowsTheShortestFormThatReadsBack) {
    // digits sets where the exponent form starts, not how many digits are shown: with 5, 99999
    // stays plain and 100000 becomes 1e+05, while 1/3 still gets the eight digits it needs to read
    // back.
    struct Case {
        float value;
        int digits;
        const char* text;
    };
    // At the small end the change of form does not depend on digits: 0.0001 is plain and 1e-05 is
    // not. Near 123456792 floats lie 8 apart, so 12345679 followed by a filling zero is enough to
    // name that value, which is why the expected text ends in 790.
    const Case cases[] = {
        {0.06f, 5, "0.06"},
        {3.0f, 5, "3"},
        {1.12f, 5, "1.12"},
        {0.2f, 5, "0.2"},
        {1.0f, 5, "1"},
        {180.0f, 5, "180"},
        {0.0f, 5, "0"},
        {-2.5f, 5, "-2.5"},
        {0.0001f, 5, "0.0001"},
        {1e-05f, 5, "1e-05"},
        {20000.0f, 5, "20000"},
        {100000.0f, 5, "1e+05"},
        // From 10^digits on every value takes the exponent form, however many
        // digits it needs to read back.
        {150000.0f, 5, "1.5e+05"},
        {123456.0f, 5, "1.23456e+05"},
        {-123456.0f, 5, "-1.23456e+05"},
        {214748.36f, 5, "2.1474836e+05"},
        {99999.0f, 5, "99999"},
        {123456.0f, 9, "123456"},
        {123.45f, 5, "123.45"},
        {1.0f / 3.0f, 5, "0.33333334"},
        {279.15f, 9, "279.15"},
        {0.01f, 9, "0.01"},
        {60.0f, 9, "60"},
        {10000.0f, 9, "10000"},
        {123456792.0f, 9, "123456790"},
        {1e9f, 9, "1e+09"},
        {5e-06f, 9, "5e-06"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionFieldText(c.value, c.digits), c.text) << c.value;
}

// Every value a settings file can give (whole hundredths) and every value
// a field can take is shown in a form that reads back to the same float.
TEST(OptionFieldText, ReadsBackToTheSameValue) {
    // An ASSERT in a lambda leaves only the lambda, so the loops below go on after a failed value
    // and report each further one.
    auto check = [](float value, int digits) {
        const std::string text = OptionFieldText(value, digits);
        float back = -1.0f;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(result.ec, std::errc()) << text;
        // The whole text must be consumed. Without this, a number followed by stray characters
        // would still read back correctly and pass.
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(back, value) << text;
    };
    // Covers -1000.00 to 11000.00 in steps of 0.01, which crosses zero and passes the 10000 that a
    // five-digit number starts at.
    for (int n = -100000; n <= 1100000; ++n) {
        // Dividing in double and rounding once to float gives the float nearest to the hundredth,
        // so n = 7 gives the same value as the literal 0.07f.
        const float value = static_cast<float>(n / 100.0);
        check(value, 5);
        check(value, 9);
        // The hundredths that the 5-character fields take fit them.
        if (n >= 0 && n < 100000) {
            // The longest texts here are like 999.99 for n = 99999: six characters, one more than
            // a field normally takes. The dialog has to raise a field's limit for these.
            ASSERT_LE(OptionFieldText(value, 5).size(), 6u) << n;
        }
        // Up to 10.00, the upper limit for the widths, factors and stereo angles typed in the plot
        // dialog, the shown text fits the normal limit of five characters.
        if (n >= 0 && n <= 1000) {
            ASSERT_LE(OptionFieldText(value, 5).size(), 5u) << n;
        }
    }
    // Steps by a constant factor, so about 440 values spread evenly over sixty powers of ten and
    // exercise the exponent form at both ends, which the hundredths above barely touch.
    for (float value = 1e-30f; value < 1e30f; value *= 1.37f) {
        check(value, 5);
        check(value, 9);
    }
}

// ---------------------------------------------------------- plot dialog

class PlotDialogTest : public ::testing::Test {
protected:
    // Opens a new dialog on style_, runs act while it is open and returns the code it ended with.
    // The dialog writes its result into style_, so a second run in the same test starts from what
    // the first one stored.
    int run(const std::function<void(TDialog&)>& act) {
        return RunDialog(new MColorOptionDialog(nullptr, "COLOROPTIONS", style_), act);
    }
    // Types the texts, presses OK and, when the dialog is still open, Cancel.
    int typeAndOk(const std::vector<Typed>& typed, bool* stayedOpen = nullptr) {
        // The ASSERT on TypeText leaves this lambda at the first field that refuses its text, and
        // then neither button is pressed.
        return run([&](TDialog& d) {
            for (const Typed& t : typed)
                ASSERT_TRUE(TypeText(d, t.id, t.text)) << t.id;
            ClickControl(d, IDOK);
            // Has to be read between the two clicks: after Cancel the dialog has ended whether or
            // not OK was accepted.
            if (stayedOpen)
                *stayedOpen = !d.HasEnded();
            ClickControl(d, IDCANCEL);
        });
    }

    // Starts with the default style in each test, since the fixture is built anew, but it is
    // shared by the runs inside one test.
    MPlotStyle style_;
    // Collects the message boxes of the whole test. Loops that count the boxes of one case clear
    // calls at the start of the case.
    MessageBoxRecorder boxes_;
};

TEST_F(PlotDialogTest, ShowsTheDefaults) {
    std::vector<std::string> texts;
    std::vector<WORD> checks;
    const int result = run([&](TDialog& d) {
        EXPECT_EQ(GetWindowTextString(d.HWindow), "Color and Plot options");
        for (int id : {310, 311, 312, 313, 314})
            texts.push_back(ControlText(d, id));
        // The cast holds because run() builds exactly this type. It is needed to reach the check
        // box members, which TDialog does not offer.
        auto& dialog = static_cast<MColorOptionDialog&>(d);
        for (TCheckBox* box : dialog.FlagBox)
            checks.push_back(box->GetCheck());
        checks.push_back(dialog.OrientBox->GetCheck());
        texts.push_back(ControlText(d, 344));
        // Tested apart from the other boxes because shading is the one option that is off by
        // default.
        EXPECT_EQ(dialog.ShadedBox->GetCheck(), BF_UNCHECKED);
        texts.push_back(ControlText(d, 345));
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Bond Width, Bond Color, Rotation Angle, Sphere Factor, Stereo Angle,
    // and the texts of the orientation's and the shading's boxes.
    EXPECT_EQ(texts, (std::vector<std::string>{"0.06", "1", "1", "0.2", "3", "Orient on open",
                                               "Shaded spheres"}));
    // Five marks: the four boxes in FlagBox followed by the orientation box.
    EXPECT_EQ(checks, (std::vector<WORD>(5, BF_CHECKED)));
    EXPECT_TRUE(SameStyle(style_, MPlotStyle())) << "OK on an unchanged dialog changes nothing";
    EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(PlotDialogTest, StoresEveryField) {
    const int result = run([&](TDialog& d) {
        // The values sit on the edges of the accepted ranges: 10, 180 and 1 are the largest width,
        // angle and sphere factor, 0 is the smallest color and 0.01 the smallest stereo angle. The
        // last is typed without its leading zero, which is accepted as well.
        TypeText(d, 310, "10");
        TypeText(d, 311, "0");
        TypeText(d, 312, "180");
        TypeText(d, 313, "1");
        TypeText(d, 314, ".01");
        // Each click flips a box: 340, 343 and 344 go from on to off and 345 from off to on. Boxes
        // 341 and 342 are left alone, so ShowHydrogens and ShowBonds must stay 1.
        ClickControl(d, 340);
        ClickControl(d, 343);
        ClickControl(d, 344);
        ClickControl(d, 345);
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(style_.OrientOnOpen, 0);
    EXPECT_EQ(style_.ShadedSpheres, 1);
    EXPECT_EQ(style_.BondWidth, 10.0f);
    EXPECT_EQ(style_.BondColor, 0);
    EXPECT_EQ(style_.Angle, 180.0f);
    EXPECT_EQ(style_.SphereFactor, 1.0f);
    EXPECT_EQ(style_.StereoAngle, 0.01f);
    EXPECT_EQ(style_.ShowAtoms, 0);
    EXPECT_EQ(style_.ShowHydrogens, 1);
    EXPECT_EQ(style_.ShowBonds, 1);
    EXPECT_EQ(style_.LabelAtoms, 0);
    EXPECT_TRUE(boxes_.calls.empty());
}

// The first refused field shows its message, keeps the dialog open and
// stores nothing, not even the valid fields read before it.
TEST_F(PlotDialogTest, RefusesEachFieldAndStoresNothing) {
    // The texts are typed in the order given. The message belongs to the first wrong field in the
    // dialog's reading order, which need not be the first one typed.
    struct Case {
        std::vector<Typed> typed;
        const char* message;
    };
    // Each text has at most five characters, so the field takes it whole and the refusal comes
    // from OK, not from the typing limit. A decimal comma, an empty field and a fraction for the
    // color are refused like numbers out of range.
    const Case cases[] = {
        {{{310, "0"}}, " Wrong Bond Width "},
        {{{310, "10.01"}}, " Wrong Bond Width "},
        {{{310, "0,5"}}, " Wrong Bond Width "},
        {{{310, ""}}, " Wrong Bond Width "},
        {{{310, "0.5"}, {311, "11"}}, " Wrong Bond Color"},
        {{{311, "-1"}}, " Wrong Bond Color"},
        {{{311, "1.5"}}, " Wrong Bond Color"},
        {{{310, "0.5"}, {311, "5"}, {312, "180.1"}}, " Wrong Rotation Angle"},
        {{{312, "0"}}, " Wrong Rotation Angle"},
        {{{312, "90"}, {313, "1.01"}}, " Wrong Sphere Factor"},
        {{{313, "0.001"}}, " Wrong Sphere Factor"},
        {{{313, "0.5"}, {314, "10.5"}}, " Wrong Stereo Angle"},
        {{{314, "x"}}, " Wrong Stereo Angle"},
        // The fields are read in the order 310, 311, 312, 313, 314.
        {{{314, "0"}, {310, "99"}}, " Wrong Bond Width "},
        {{{313, "9"}, {312, "999"}}, " Wrong Rotation Angle"},
    };
    // The cases share style_. Each must leave the defaults in place, so the next one starts from
    // them without a reset.
    for (const Case& c : cases) {
        boxes_.calls.clear();
        bool stayedOpen = false;
        const int result = run([&](TDialog& d) {
            for (const Typed& t : c.typed)
                TypeText(d, t.id, t.text);
            // Flips the atoms box too, so the comparison with the default style also shows that a
            // refusal stores no check box.
            ClickControl(d, 340);
            ClickControl(d, IDOK);
            stayedOpen = !d.HasEnded();
            ClickControl(d, IDCANCEL);
        });
        // Several cases expect the same message, so the last typed text is added to tell them
        // apart in a failure.
        const std::string what = c.message + std::string(" / ") + c.typed.back().text;
        EXPECT_EQ(result, IDCANCEL) << what;
        EXPECT_TRUE(stayedOpen) << what;
        // Exactly one box: reading stops at the first wrong field, even in the cases where two
        // fields are wrong.
        ASSERT_EQ(boxes_.calls.size(), 1u) << what;
        EXPECT_EQ(boxes_.calls[0].text, c.message);
        EXPECT_EQ(boxes_.calls[0].caption, kCaption);
        EXPECT_EQ(boxes_.calls[0].style, static_cast<UINT>(MB_OK));
        EXPECT_NE(boxes_.calls[0].owner, nullptr);
        EXPECT_TRUE(SameStyle(style_, MPlotStyle())) << what;
    }
}

// After a refusal the fields keep what the user typed; correcting the field
// and pressing OK again stores everything.
TEST_F(PlotDialogTest, CorrectedFieldIsAcceptedOnTheNextOk) {
    std::string colorAfterRefusal;
    const int result = run([&](TDialog& d) {
        TypeText(d, 310, "0.5");
        TypeText(d, 311, "11");
        ClickControl(d, IDOK);
        // Read before the correction below, to show that the refusal neither cleared the wrong
        // text nor put the old value back.
        colorAfterRefusal = ControlText(d, 311);
        EXPECT_EQ(ControlText(d, 310), "0.5");
        TypeText(d, 311, "4");
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(colorAfterRefusal, "11");
    EXPECT_EQ(style_.BondWidth, 0.5f);
    EXPECT_EQ(style_.BondColor, 4);
    // The one box comes from the first OK. The second OK must add none.
    EXPECT_EQ(boxes_.calls.size(), 1u);
}

TEST_F(PlotDialogTest, CancelAndCloseStoreNothing) {
    for (bool closeBox : {false, true}) {
        // The texts are valid and differ from the defaults, and the loop flips all six boxes, so
        // whatever was stored by mistake would show up in SameStyle.
        const int result = run([&](TDialog& d) {
            TypeText(d, 310, "2");
            TypeText(d, 311, "3");
            TypeText(d, 312, "4");
            TypeText(d, 313, "0.5");
            TypeText(d, 314, "6");
            for (int id = 340; id <= 345; ++id)
                ClickControl(d, id);
            if (closeBox)
                ClickCloseBox(d);
            else
                ClickControl(d, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(SameStyle(style_, MPlotStyle()));
    }
    EXPECT_TRUE(boxes_.calls.empty());
}

// The fields take 5 characters: a sixth typed one is refused by the field.
TEST_F(PlotDialogTest, FieldsTakeFiveCharacters) {
    run([&](TDialog& d) {
        // Of the seven characters the first five, 1.234, remain. The dialog is left open here, and
        // RunDialog then ends it as if cancelled.
        TypeText(d, 310, "1.23456");
        EXPECT_EQ(ControlText(d, 310), "1.234");
    });
}

// Values from the settings file are shown whole and in a form that reads
// back to them; OK on the unchanged dialog keeps them exactly, even those
// outside what the fields accept when typed.
TEST_F(PlotDialogTest, ValuesFromTheSettingsFileSurviveAnUnchangedOk) {
    // Keeps the expected values apart from style_, which the dialog writes to.
    MPlotStyle file;
    file.BondWidth = 20.0f;    // BondWidth=2000, above 10
    file.BondColor = 99;       // above 10
    file.Angle = 123.45f;      // six characters
    file.SphereFactor = 0.07f; // not exact in binary
    // Typing 0 here would be refused. It is kept because the text is still the one the dialog put
    // there when OK is pressed.
    file.StereoAngle = 0.0f;   // below 0.01
    file.ShowAtoms = 0;
    file.ShowHydrogens = 5; // any nonzero flag is on
    style_ = file;
    std::vector<std::string> texts;
    // Both marks start as the opposite of what is expected, so a value that was never read fails
    // the test.
    WORD hydrogens = BF_UNCHECKED;
    WORD atoms = BF_CHECKED;
    const int result = run([&](TDialog& d) {
        for (int id : {310, 311, 312, 313, 314})
            texts.push_back(ControlText(d, id));
        auto& dialog = static_cast<MColorOptionDialog&>(d);
        // FlagBox[0] is the atoms box and FlagBox[1] the hydrogens box, in the order of the ids
        // from 340.
        atoms = dialog.FlagBox[0]->GetCheck();
        hydrogens = dialog.FlagBox[1]->GetCheck();
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(texts, (std::vector<std::string>{"20", "99", "123.45", "0.07", "0"}));
    EXPECT_EQ(atoms, BF_UNCHECKED);
    EXPECT_EQ(hydrogens, BF_CHECKED);
    EXPECT_TRUE(boxes_.calls.empty());
    file.ShowHydrogens = 1; // the dialog stores 1 for a marked box
    // The comparison is by bits, so 0.07 and 123.45 must come back as the very same floats and not
    // merely close ones.
    EXPECT_TRUE(SameStyle(style_, file));
}

// A field the user changed is tested, even back to an out-of-range value of
// another form.
TEST_F(PlotDialogTest, ChangedOutOfRangeValueIsRefused) {
    style_.BondWidth = 20.0f;
    bool stayedOpen = false;
    // The field shows 20, so 20.0 is the same number in another text. The difference in text alone
    // makes it a changed field, which is then held to the limit of 10.
    typeAndOk({{310, "20.0"}}, &stayedOpen);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes_.calls.size(), 1u);
    EXPECT_EQ(boxes_.calls[0].text, " Wrong Bond Width ");
    EXPECT_EQ(style_.BondWidth, 20.0f);
}

// A long value raises the field's limit only as far as its own text.
TEST_F(PlotDialogTest, LongValueIsShownWhole) {
    style_.Angle = 123.45f;
    run([&](TDialog& d) {
        EXPECT_EQ(ControlText(d, 312), "123.45");
        // 123.45 has six characters, so this field now takes six of the seven typed. The bond
        // width field, whose own text is short, still stops at five.
        TypeText(d, 312, "1234567");
        EXPECT_EQ(ControlText(d, 312), "123456");
        TypeText(d, 310, "1234567");
        EXPECT_EQ(ControlText(d, 310), "12345");
    });
}

// ---------------------------------------------------------- input dialog

class InputDialogTest : public ::testing::Test {
protected:
    // Opens a new dialog on params_, where OK stores the chosen type. Later runs in the same test
    // therefore start with the type stored before.
    int run(const std::function<void(TDialog&)>& act) {
        return RunDialog(new MInputOptionDialog(nullptr, "INPUTOPTIONS", params_), act);
    }
    FileParameters params_;
};

TEST_F(InputDialogTest, ListsTheTypesWithTheCurrentOneSelected) {
    for (std::int16_t type = 0; type < InputTypeCount; ++type) {
        params_.Type = type;
        std::vector<std::string> lines;
        // Neither a line nor -1, which stands for no selection, so a value that was never read
        // cannot pass for a result.
        int selected = -2;
        std::string caption;
        const int result = run([&](TDialog& d) {
            caption = GetWindowTextString(d.HWindow);
            auto& dialog = static_cast<MInputOptionDialog&>(d);
            for (int i = 0; i < dialog.TypeList->GetCount(); ++i)
                lines.push_back(dialog.TypeList->GetString(i));
            selected = dialog.TypeList->GetSelIndex();
            ClickControl(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(caption, "Input Options");
        // The order is part of what is tested: Type is the zero-based position in this list, so
        // moving a name would make a stored number mean another type.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "XYZ", "PDB", "GaussianOutput", "ORCAOutput", "ORCAHessian",
                             "GaussianFchk", "Molden", "QChemOutput", "Psi4Output", "GAMESSOutput",
                             "NWChemOutput", "MDLMolfile", "TriposMOL2", "TinkerXYZ", "mmCIF"}));
        EXPECT_EQ(selected, type);
        EXPECT_EQ(params_.Type, type);
    }
}

// Every line of the list shows whole, whichever type is selected.
TEST_F(InputDialogTest, TheListShowsAllItsLines) {
    // Repeated for each type because a list too short for its lines could scroll to the selected
    // one and hide others.
    for (std::int16_t type = 0; type < InputTypeCount; ++type) {
        params_.Type = type;
        int shown = -1;
        run([&](TDialog& d) {
            // Goes past the dialog's own list class to the Qt widget, since the test needs the
            // place of each line on the screen.
            auto* list = dynamic_cast<QListWidget*>(DialogControlWidget(d, 350));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), InputTypeCount);
            shown = 0;
            // Both rectangles are in viewport coordinates. contains() gives 1 only for a line that
            // lies wholly inside, so a line cut at the edge lowers the sum.
            for (int i = 0; i < list->count(); ++i)
                shown += list->viewport()->rect().contains(list->visualItemRect(list->item(i)));
            ClickControl(d, IDCANCEL);
        });
        EXPECT_EQ(shown, InputTypeCount) << type;
    }
}

using support::HelpViewerWindow;

// The viewer that a dialog's Help button opens leaves the dialog in reach
// (no window manager need move it), and Escape or its Close button close it.
TEST_F(InputDialogTest, HelpOpensBesideTheDialogAndClosesByKeyOrButton) {
    for (const char* how : {"Escape", "Close"}) {
        // These are filled while both windows are open and compared after the run. frameGeometry
        // includes the title bar and borders, so the frames must not overlap either.
        QRect dialogPlace, viewerPlace;
        bool open = false, closed = false;
        run([&](TDialog& d) {
            dialogPlace = FrameWidget(d.HWindow)->window()->frameGeometry();
            ClickControl(d, 11);
            QWidget* viewer = HelpViewerWindow();
            // Leaves only the lambda. open and closed then stay false, and the checks after the
            // run fail as well.
            ASSERT_NE(viewer, nullptr);
            open = HelpViewerOpen() != FALSE;
            viewerPlace = viewer->frameGeometry();
            if (std::string(how) == "Escape") {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // The key goes to the widget that has the focus in the viewer, as a real key press
                // would, or to the viewer itself when no widget has it.
                QWidget* focus = viewer->focusWidget() ? viewer->focusWidget() : viewer;
                QCoreApplication::sendEvent(focus, &key);
            } else {
                for (QPushButton* b : viewer->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("C&lose"))
                        b->click();
            }
            // Read before the dialog is cancelled, so that the closing can only be due to the key
            // or the button.
            closed = HelpViewerOpen() == FALSE;
            ClickControl(d, IDCANCEL);
        });
        EXPECT_TRUE(open) << how;
        EXPECT_FALSE(viewerPlace.intersects(dialogPlace)) << how;
        EXPECT_TRUE(closed) << how;
    }
}

TEST_F(InputDialogTest, OkStoresTheChosenLineCancelDoesNot) {
    EXPECT_EQ(run([](TDialog& d) {
                  ClickListLine(d, 350, 1);
                  ClickControl(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(params_.Type, 1);
    EXPECT_EQ(run([](TDialog& d) {
                  ClickListLine(d, 350, 2);
                  ClickControl(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(params_.Type, 1);
    run([](TDialog& d) {
        ClickListLine(d, 350, 2);
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(params_.Type, 2);
}

// A type that names no line selects none, and OK keeps it.
TEST_F(InputDialogTest, TypeWithoutALineIsKept) {
    // One past the last line, the smallest number that names none.
    params_.Type = InputTypeCount;
    int selected = 0;
    run([&](TDialog& d) {
        selected = static_cast<MInputOptionDialog&>(d).TypeList->GetSelIndex();
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(params_.Type, InputTypeCount);
}

// ------------------------------------------------------ chemistry dialog

class ChemistryDialogTest : public ::testing::Test {
protected:
    // The radii, the bond fudge, the bonds option and the change flags are global, so they outlive
    // a test and must be put back by hand. RadiusLimits also calls this between its cases.
    void SetUp() override {
        // Constructed for its effect on the shared radius tables; the object itself is not used.
        ChemistryInfo table; // the built-in radii
        (void)table;
        ChemistryInfo::BondFudge = 1.12f;
        ChemistryInfo::BondsFromFile = 1;
        for (std::int16_t& flag : RadiusChanged)
            flag = 0;
    }
    // Resets again after the test, so that tests outside this fixture do not see changed radii.
    void TearDown() override { SetUp(); }

    // Unlike the other two dialogs this one is given no object to edit: it reads and writes the
    // static members of ChemistryInfo and the RadiusChanged flags.
    int run(const std::function<void(TDialog&)>& act) {
        return RunDialog(new MChemistryOptionDialog(nullptr, "CHEMISTRYOPTIONS"), act);
    }
    // Returns the state of field 312 and checks that 313 to 315 and the dialog's own
    // RadiusFieldsEnabled agree with it. A disagreement is reported without ending the test.
    static bool radiusFieldsEnabled(TDialog& d) {
        const bool enabled = ControlEnabled(d, 312);
        EXPECT_EQ(ControlEnabled(d, 313), enabled);
        EXPECT_EQ(ControlEnabled(d, 314), enabled);
        EXPECT_EQ(ControlEnabled(d, 315), enabled);
        EXPECT_EQ(static_cast<MChemistryOptionDialog&>(d).RadiusFieldsEnabled, enabled ? 1 : 0);
        return enabled;
    }
    // Lets a test show that no element other than the expected one was marked as changed.
    static int changedCount() {
        int count = 0;
        for (std::int16_t flag : RadiusChanged)
            count += flag != 0;
        return count;
    }

    MessageBoxRecorder boxes_;
};

TEST_F(ChemistryDialogTest, ShowsTheBondFudgeWithTheRadiusFieldsDisabled) {
    bool enabled = true;
    std::string fudge, element, caption;
    const int result = run([&](TDialog& d) {
        caption = GetWindowTextString(d.HWindow);
        fudge = ControlText(d, 310);
        element = ControlText(d, 311);
        enabled = radiusFieldsEnabled(d);
        EXPECT_TRUE(ControlEnabled(d, 311));
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, "Chemistry options");
    EXPECT_EQ(fudge, "1.12");
    EXPECT_EQ(element, "");
    EXPECT_FALSE(enabled);
    EXPECT_EQ(ChemistryInfo::BondFudge, 1.12f) << "OK on an unchanged dialog changes nothing";
    EXPECT_EQ(changedCount(), 0);
    EXPECT_TRUE(boxes_.calls.empty());
}

// The check box shows the option; OK stores its mark, Cancel does not, and a refused bond
// fudge keeps the dialog open with the option as it was.
TEST_F(ChemistryDialogTest, BondsFromTheFileFollowTheCheckBox) {
    // shown is the mark before any click, and after is the option once the dialog has ended.
    struct Case {
        std::int16_t before;
        bool click;
        int end; // IDOK or IDCANCEL
        const char* fudge;
        WORD shown;
        std::int16_t after;
    } cases[] = {
        {1, false, IDOK, "1.12", BF_CHECKED, 1},      {1, true, IDOK, "1.12", BF_CHECKED, 0},
        {0, true, IDOK, "1.12", BF_UNCHECKED, 1},     {1, true, IDCANCEL, "1.12", BF_CHECKED, 1},
        {0, true, IDCANCEL, "1.12", BF_UNCHECKED, 0},
    };
    for (const Case& c : cases) {
        ChemistryInfo::BondsFromFile = c.before;
        // Not a check state, so a mark that was never read is noticed.
        WORD shown = 99;
        const int result = run([&](TDialog& d) {
            shown = static_cast<MChemistryOptionDialog&>(d).BondsFromFileBox->GetCheck();
            if (c.click)
                ClickControl(d, 316);
            TypeText(d, 310, c.fudge);
            ClickControl(d, c.end);
        });
        EXPECT_EQ(result, c.end);
        EXPECT_EQ(shown, c.shown) << c.before;
        EXPECT_EQ(ChemistryInfo::BondsFromFile, c.after) << c.before << " " << c.click;
    }
    ChemistryInfo::BondsFromFile = 1;
    bool refusedKeptIt = false;
    run([&](TDialog& d) {
        ClickControl(d, 316);
        TypeText(d, 310, "0");
        ClickControl(d, IDOK); // refused: the message, the dialog stays
        // Read before Cancel, while the flipped mark is still in the dialog. The bond fudge must
        // be accepted before the option is stored.
        refusedKeptIt = !d.HasEnded() && ChemistryInfo::BondsFromFile == 1;
        ClickControl(d, IDCANCEL);
    });
    EXPECT_TRUE(refusedKeptIt);
    EXPECT_EQ(ChemistryInfo::BondsFromFile, 1);
    EXPECT_EQ(boxes_.calls.size(), 1u);
}

TEST_F(ChemistryDialogTest, RadiusButtonReadsTheElement) {
    // For a refused element the two radius texts are not compared, which is why they are empty in
    // the table.
    struct Case {
        const char* text;
        int element; // 0: refused
        const char* covalent;
        const char* vanDerWaals;
    };
    // A symbol in either letter case or an atomic number will do. 85 is accepted although both its
    // radii are 0, while 0 and 104 are refused as numbers and Xx as a symbol.
    const Case cases[] = {
        {"c", 6, "0.77", "1.85"},   {"C", 6, "0.77", "1.85"}, {"8", 8, "0.66", "1.4"},
        {"cl", 17, "0.99", "1.81"}, {"85", 85, "0", "0"},     {"0", 0, "", ""},
        {"Xx", 0, "", ""},          {"104", 0, "", ""},
    };
    for (const Case& c : cases) {
        boxes_.calls.clear();
        bool enabled = false;
        bool enabledAfterRefusal = true;
        std::string covalent, vanDerWaals;
        int selected = -1;
        run([&](TDialog& d) {
            TypeText(d, 311, c.text);
            ClickControl(d, 10);
            enabled = radiusFieldsEnabled(d);
            covalent = ControlText(d, 312);
            vanDerWaals = ControlText(d, 313);
            // Must be read before Qq is typed, since these are the results of the first click.
            selected = static_cast<MChemistryOptionDialog&>(d).SelectedElement;
            // A refused element after an accepted one disables the fields again.
            TypeText(d, 311, "Qq");
            ClickControl(d, 10);
            enabledAfterRefusal = radiusFieldsEnabled(d);
        });
        EXPECT_EQ(enabled, c.element != 0) << c.text;
        EXPECT_FALSE(enabledAfterRefusal) << c.text;
        if (c.element != 0) {
            EXPECT_EQ(selected, c.element) << c.text;
            EXPECT_EQ(covalent, c.covalent) << c.text;
            EXPECT_EQ(vanDerWaals, c.vanDerWaals) << c.text;
        }
        // Qq adds one box in every case, so an accepted element gives 1 and a refused one 1 + 1 =
        // 2.
        ASSERT_EQ(boxes_.calls.size(), c.element != 0 ? 1u : 2u) << c.text;
        for (const MessageBoxCall& box : boxes_.calls) {
            EXPECT_EQ(box.text, kElementMessage);
            EXPECT_EQ(box.caption, kCaption);
        }
        EXPECT_EQ(changedCount(), 0) << "Cancel stores no radius";
    }
}

TEST_F(ChemistryDialogTest, OkWithoutRadiusStoresOnlyTheBondFudge) {
    const int result = run([&](TDialog& d) {
        TypeText(d, 310, "1.5");
        // The element is typed but Radius is not pressed, so no element is selected and OK has no
        // radii to store.
        TypeText(d, 311, "c");
        // Disabled fields take no typing.
        TypeText(d, 312, "3");
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ChemistryInfo::BondFudge, 1.5f);
    EXPECT_EQ(ChemistryInfo::CovalentRadius[6], 0.77f);
    EXPECT_EQ(changedCount(), 0);
    EXPECT_TRUE(boxes_.calls.empty());
}

// The radii belong to the element that Radius last accepted, whatever the
// element field says at OK.
TEST_F(ChemistryDialogTest, RadiiAreStoredForTheLastAcceptedElement) {
    const int result = run([&](TDialog& d) {
        TypeText(d, 311, "c");
        ClickControl(d, 10);
        TypeText(d, 312, "0.8");
        TypeText(d, 313, "1.9");
        // Radius is not pressed again after this, so carbon stays selected: its radii change and
        // those of oxygen, element 8, keep their built-in values.
        TypeText(d, 311, "O");
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ChemistryInfo::CovalentRadius[6], 0.8f);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[6], 1.9f);
    EXPECT_EQ(RadiusChanged[6], 1);
    EXPECT_EQ(ChemistryInfo::CovalentRadius[8], 0.66f);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[8], 1.40f);
    EXPECT_EQ(changedCount(), 1);
    EXPECT_EQ(ChemistryInfo::BondFudge, 1.12f);
}

TEST_F(ChemistryDialogTest, RadiusLimits) {
    struct Case {
        const char* covalent;
        const char* vanDerWaals;
        const char* message; // nullptr: accepted
    };
    // Both limits are inclusive, but the ranges differ at the bottom: a covalent radius may be 0,
    // a van der Waals radius must be at least 0.01.
    const Case cases[] = {
        {"0", "1.5", nullptr},
        {"10", "10", nullptr},
        {"0.5", "0.01", nullptr},
        {"0.5", "0", " Wrong VdW  Radius  "},
        {"0.5", "10.01", " Wrong VdW  Radius  "},
        {"-0.1", "1.5", " Wrong Atom Radius "},
        {"10.01", "0", " Wrong Atom Radius "}, // the covalent radius is read first
        {"", "1.5", " Wrong Atom Radius "},
    };
    for (const Case& c : cases) {
        // Without this reset an accepted case would leave its radii and flag behind, and the
        // refused cases below expect the built-in 0.70 and 1.54.
        SetUp();
        boxes_.calls.clear();
        const int result = run([&](TDialog& d) {
            TypeText(d, 310, "1.5");
            TypeText(d, 311, "N");
            ClickControl(d, 10);
            TypeText(d, 312, c.covalent);
            TypeText(d, 313, c.vanDerWaals);
            ClickControl(d, IDOK);
            // Ends the dialog after a refusal. After an accepted OK it has no effect, and the
            // result stays IDOK.
            ClickControl(d, IDCANCEL);
        });
        const std::string what = std::string(c.covalent) + " / " + c.vanDerWaals;
        // The bond fudge is stored before the radii are read and stays after
        // a refused radius and Cancel.
        EXPECT_EQ(ChemistryInfo::BondFudge, 1.5f) << what;
        if (c.message == nullptr) {
            EXPECT_EQ(result, IDOK) << what;
            EXPECT_TRUE(boxes_.calls.empty()) << what;
            // The expected floats are read from the same texts that were typed, so exact equality
            // can be asked for.
            float covalent = 0, vanDerWaals = 0;
            std::from_chars(c.covalent, c.covalent + std::strlen(c.covalent), covalent);
            std::from_chars(c.vanDerWaals, c.vanDerWaals + std::strlen(c.vanDerWaals), vanDerWaals);
            EXPECT_EQ(ChemistryInfo::CovalentRadius[7], covalent) << what;
            EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[7], vanDerWaals) << what;
            EXPECT_EQ(RadiusChanged[7], 1) << what;
        } else {
            EXPECT_EQ(result, IDCANCEL) << what;
            ASSERT_EQ(boxes_.calls.size(), 1u) << what;
            EXPECT_EQ(boxes_.calls[0].text, c.message);
            EXPECT_EQ(boxes_.calls[0].caption, kCaption);
            EXPECT_EQ(ChemistryInfo::CovalentRadius[7], 0.70f) << what;
            EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[7], 1.54f) << what;
            EXPECT_EQ(changedCount(), 0) << what;
        }
    }
}

// The bond fudge is read before the radii. Here an element is accepted and a valid radius of 1 is
// typed, yet carbon keeps 0.77 because OK stops at the fudge.
TEST_F(ChemistryDialogTest, RefusedBondFudgeStoresNothing) {
    for (const char* text : {"0", "10.01", "1,5", "", "abc"}) {
        boxes_.calls.clear();
        const int result = run([&](TDialog& d) {
            TypeText(d, 310, text);
            TypeText(d, 311, "c");
            ClickControl(d, 10);
            TypeText(d, 312, "1");
            ClickControl(d, IDOK);
            ClickControl(d, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL) << text;
        ASSERT_EQ(boxes_.calls.size(), 1u) << text;
        EXPECT_EQ(boxes_.calls[0].text, " Bond Fudge is out of range 0.01 -- 10.00 ");
        EXPECT_EQ(boxes_.calls[0].caption, kCaption);
        EXPECT_EQ(ChemistryInfo::BondFudge, 1.12f) << text;
        EXPECT_EQ(ChemistryInfo::CovalentRadius[6], 0.77f) << text;
    }
}

// Radii the dialog shows are accepted as shown, even a van der Waals radius
// of 0 from the built-in table (astatine), which typed would be refused.
TEST_F(ChemistryDialogTest, ShownRadiiAreAcceptedUnchanged) {
    // 12.34 lies above the limit of 10 and the bond fudge of 0 below that of 0.01, so both would
    // be refused if typed.
    ChemistryInfo::CovalentRadius[6] = 12.34f; // from a settings file
    ChemistryInfo::BondFudge = 0.0f;
    for (const char* element : {"At", "C"}) {
        boxes_.calls.clear();
        const int result = run([&](TDialog& d) {
            TypeText(d, 311, element);
            ClickControl(d, 10);
            ClickControl(d, IDOK);
        });
        EXPECT_EQ(result, IDOK) << element;
        EXPECT_TRUE(boxes_.calls.empty()) << element;
    }
    EXPECT_EQ(ChemistryInfo::BondFudge, 0.0f);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[85], 0.0f);
    // The flag is set although the radius did not change: pressing OK with an accepted element is
    // enough to mark it.
    EXPECT_EQ(RadiusChanged[85], 1);
    EXPECT_EQ(ChemistryInfo::CovalentRadius[6], 12.34f);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[6], 1.85f);
    EXPECT_EQ(RadiusChanged[6], 1);
}

// Every time it opens, the dialog starts with its radius fields disabled.
TEST_F(ChemistryDialogTest, StartsDisabledEveryTime) {
    // This run leaves the radius fields enabled and carbon selected. The second run must inherit
    // neither, so its OK marks no element as changed.
    run([](TDialog& d) {
        TypeText(d, 311, "c");
        ClickControl(d, 10);
    });
    bool enabled = true;
    run([&](TDialog& d) {
        enabled = radiusFieldsEnabled(d);
        ClickControl(d, IDOK);
    });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(changedCount(), 0);
}

// ------------------------------------------------------------------ help

TEST(OptionDialogHelp, HelpButtonsAskForTheContentsWithTheirNumbers) {
    // The dialogs below work on these two objects, which therefore have to outlive the runs.
    MPlotStyle plot;
    FileParameters params;
    struct Case {
        TDialog* dialog;
        DWORD number;
    };
    // The three dialogs are created together, and each is then run once.
    const Case cases[] = {
        {new MInputOptionDialog(nullptr, "INPUTOPTIONS", params), 400},
        {new MColorOptionDialog(nullptr, "COLOROPTIONS", plot), 401},
        {new MChemistryOptionDialog(nullptr, "CHEMISTRYOPTIONS"), 402},
    };
    for (const Case& c : cases) {
        ClearHelpRequests();
        HWND window = nullptr;
        const int result = RunDialog(c.dialog, [&](TDialog& d) {
            // Kept for comparison after the run, when the dialog itself can no longer be asked.
            window = d.HWindow;
            ClickControl(d, 11);
            EXPECT_FALSE(d.HasEnded());
        });
        // Nothing pressed OK or Cancel: RunDialog ends a dialog that is still open with IDCANCEL.
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(HelpRequests().size(), 1u) << c.number;
        EXPECT_EQ(HelpRequests()[0].window, window);
        EXPECT_EQ(HelpRequests()[0].file, "kelvane.hlp");
        EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
        EXPECT_EQ(HelpRequests()[0].data, c.number);
        EXPECT_EQ(HelpViewerPage(), std::to_string(c.number)); // the dialog's own topic
    }
    // Closes the viewer, which the loop leaves open from one dialog to the next, so that later
    // tests do not find it there.
    WinHelp(nullptr, "kelvane.hlp", HELP_QUIT, 0L);
}

} // namespace
