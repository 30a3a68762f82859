// The vibration options dialog: what it shows, what OK stores and refuses,
// the mode buttons and its help.

#include "settings/voption.h"

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "support/run_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the vibration options dialog on a style owned by the fixture and checks what the user's
// actions leave in it. A test hands run a function that acts on the open dialog and copies out
// what it shows; the checks on the stored style follow once the dialog has closed. Fields 310 to
// 313 hold amplitude, temperature, quantum number and phase, and buttons 320 to 322 the modes 0 to
// 2. Message boxes go to a recorder, so a refusal can be checked. Styles are compared with their
// floats byte for byte, so a change in the last bit counts.
bool SameStyle(const MVibroStyle& a, const MVibroStyle& b) {
    return std::memcmp(&a.Phase, &b.Phase, sizeof(float)) == 0 &&
           std::memcmp(&a.Amplitude, &b.Amplitude, sizeof(float)) == 0 &&
           std::memcmp(&a.Temperature, &b.Temperature, sizeof(float)) == 0 &&
           std::memcmp(&a.Quants, &b.Quants, sizeof(float)) == 0 && a.Mode == b.Mode;
}

class VibroDialogTest : public ::testing::Test {
protected:
    // Returns the id that ended the dialog, such as IDOK or IDCANCEL. OK writes into style_, which
    // isn't reset between runs, so a second dialog in the same test starts from what the first one
    // stored.
    int run(const std::function<void(TDialog&)>& act) {
        return RunDialog(new MVibroOptionDialog(nullptr, "VIBROOPTIONS", style_), act);
    }
    // The cast holds because run creates no other kind of dialog. The result has one entry per
    // button in the order of the modes, so entry 1 belongs to Mode 1.
    static std::vector<WORD> marks(TDialog& d) {
        std::vector<WORD> result;
        for (TRadioButton* button : static_cast<MVibroOptionDialog&>(d).Button)
            result.push_back(button->GetCheck());
        return result;
    }

    MVibroStyle style_;
    // A member, so it is in force for the whole test and collects the boxes of all its runs. A
    // test that counts boxes per run has to clear the list itself.
    MessageBoxRecorder boxes_;
};

TEST_F(VibroDialogTest, ShowsTheDefaults) {
    // Filled while the dialog is open and checked after it has closed, when its controls can no
    // longer be read.
    std::vector<std::string> texts;
    std::vector<WORD> checks;
    char caption[64] = {};
    const int result = run([&](TDialog& d) {
        GetWindowText(d.HWindow, caption, sizeof caption);
        for (int id : {310, 311, 312, 313})
            texts.push_back(ControlText(d, id));
        checks = marks(d);
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(caption, "Vibration Options");
    // The temperature 279.15 is shown in the shortest form that reads back
    // to its float, not cut from 279.149994.
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "279.15", "0", "60"}));
    EXPECT_EQ(checks, (std::vector<WORD>{BF_CHECKED, BF_UNCHECKED, BF_UNCHECKED}));
    EXPECT_TRUE(SameStyle(style_, MVibroStyle())) << "OK on an unchanged dialog changes nothing";
    EXPECT_TRUE(boxes_.calls.empty());
}

// The dialog says what an imaginary mode does, on a line of its own inside the dialog.
TEST_F(VibroDialogTest, SaysThatTemperatureAndQuantumNumberNeedARealFrequency) {
    // Examines the template alone; no dialog is opened.
    const DialogTemplate* t = FindDialogTemplate("VIBROOPTIONS");
    ASSERT_NE(t, nullptr);
    int found = 0;
    for (const DialogControlTemplate& c : t->controls) {
        if (std::string(c.text).find("Temperature and quantum number need a real frequency") ==
            std::string::npos)
            continue;
        ++found;
        EXPECT_EQ(c.kind, ControlKind::StaticText);
        EXPECT_LE(c.x + c.cx, t->cx);
        EXPECT_LE(c.y + c.cy, t->cy);
        for (const DialogControlTemplate& other : t->controls) {
            if (&other != &c) {
                // Two controls share no row if one ends where the other starts or before. With the
                // text at y 80 and 8 high, a control ending at 80 or starting at 88 passes, but
                // one starting at 87 fails.
                EXPECT_TRUE(other.y + other.cy <= c.y || other.y >= c.y + c.cy) << other.text;
            }
        }
    }
    // Exactly one, so the checks in the loop can't pass just because the text was not found.
    EXPECT_EQ(found, 1);
}

// Values of nine significant digits, and values from a settings file outside
// the fields' bounds, survive an unchanged OK exactly.
TEST_F(VibroDialogTest, ShownValuesAreAcceptedUnchanged) {
    struct Case {
        float amplitude, temperature, quants, phase;
        std::vector<std::string> texts;
    };
    // The shown text may be longer than what can be typed: 0.33333334 has ten characters, while
    // typing stops at nine. It must read back to the same float, or an unchanged OK would alter
    // the style.
    const Case cases[] = {
        {0.01f, 0.0f, 0.5f, 0.01f, {"0.01", "0", "0.5", "0.01"}},
        {10000.0f, 9999.99f, 1234.56f, 108.0f, {"10000", "9999.99", "1234.56", "108"}},
        {1.0f / 3.0f, 300.0f, 2.0f, 45.5f, {"0.33333334", "300", "2", "45.5"}},
        // Outside the bounds: from a settings file.
        {0.0f, 20000.0f, -1.0f, 200.0f, {"0", "20000", "-1", "200"}},
        {21474836.0f, 1e-05f, 0.0f, 60.0f, {"21474836", "1e-05", "0", "60"}},
    };
    for (const Case& c : cases) {
        // Starts each case from the defaults, so nothing stored by the case before, Mode included,
        // is carried over.
        style_ = MVibroStyle();
        style_.Amplitude = c.amplitude;
        style_.Temperature = c.temperature;
        style_.Quants = c.quants;
        style_.Phase = c.phase;
        const MVibroStyle before = style_;
        std::vector<std::string> texts;
        const int result = run([&](TDialog& d) {
            // The ids run in the order of the texts in each case: amplitude, temperature, quantum
            // number, phase.
            for (int id : {310, 311, 312, 313})
                texts.push_back(ControlText(d, id));
            ClickControl(d, IDOK);
        });
        EXPECT_EQ(result, IDOK) << c.texts[0];
        EXPECT_EQ(texts, c.texts);
        EXPECT_TRUE(SameStyle(style_, before)) << c.texts[0];
    }
    // An amplitude of 0 is refused when typed, yet passes here: a value shown and left alone is
    // not held against the bounds.
    EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(VibroDialogTest, AcceptsTheBounds) {
    // Amplitude and temperature are at their lowest value here and the phase at its highest; the
    // second run turns this round.
    const int result = run([&](TDialog& d) {
        TypeText(d, 310, "0.01");
        TypeText(d, 311, "0");
        TypeText(d, 312, "0.5");
        TypeText(d, 313, "108");
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(style_.Amplitude, 0.01f);
    EXPECT_EQ(style_.Temperature, 0.0f);
    EXPECT_EQ(style_.Quants, 0.5f);
    EXPECT_EQ(style_.Phase, 108.0f);
    EXPECT_EQ(style_.Mode, 0);
    EXPECT_TRUE(boxes_.calls.empty());

    run([&](TDialog& d) {
        TypeText(d, 310, "10000");
        TypeText(d, 311, "10000");
        TypeText(d, 312, "0");
        // The exponent form is read as well: 1e-2 is the phase's lower bound of 0.01.
        TypeText(d, 313, "1e-2");
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(style_.Amplitude, 10000.0f);
    EXPECT_EQ(style_.Temperature, 10000.0f);
    EXPECT_EQ(style_.Quants, 0.0f);
    EXPECT_EQ(style_.Phase, 0.01f);
    EXPECT_TRUE(boxes_.calls.empty());
}

// Every field is read, in order, whatever the mode; the first refusal keeps
// the dialog open and stores nothing, not even the fields read before it.
TEST_F(VibroDialogTest, RefusesEachFieldAndStoresNothing) {
    struct Case {
        int mode; // the button marked before OK
        // Typed in the order listed, which need not be the order in which the dialog reads the
        // fields. In the last case the phase is typed first, but the message is about the
        // temperature, because field 311 is read before 313.
        std::vector<std::pair<int, const char*>> typed;
        const char* message;
    };
    const Case cases[] = {
        {0, {{310, "0"}}, " Wrong Amplitude "},
        {0, {{310, "10000.01"}}, " Wrong Amplitude "},
        {0, {{310, "1,5"}}, " Wrong Amplitude "},
        {0, {{310, "5"}, {311, "20000"}}, " Wrong Tempearature "},
        {1, {{311, "-1"}}, " Wrong Tempearature "},
        {0, {{310, "5"}, {311, "300"}, {312, "-0.5"}}, " Wrong Quantum number"},
        {2, {{312, "10001"}}, " Wrong Quantum number"},
        {2, {{312, "2"}, {313, "108.01"}}, " Wrong Vibrational Phase "},
        {1, {{313, "0"}}, " Wrong Vibrational Phase "},
        {0, {{313, ""}}, " Wrong Vibrational Phase "},
        {0, {{313, "0"}, {311, "x"}}, " Wrong Tempearature "},
    };
    for (const Case& c : cases) {
        // The recorder keeps adding, so it is emptied to count the boxes of this case alone.
        boxes_.calls.clear();
        bool stayedOpen = false;
        const int result = run([&](TDialog& d) {
            for (const auto& t : c.typed)
                TypeText(d, t.first, t.second);
            // Also changes the mode in some cases, so a refusal has to leave the stored Mode alone
            // too.
            ClickControl(d, 320 + c.mode);
            ClickControl(d, IDOK);
            stayedOpen = !d.HasEnded();
            // Ends the dialog that the refusal left open. Had OK closed it, the result would be
            // IDOK and not IDCANCEL.
            ClickControl(d, IDCANCEL);
        });
        const std::string what = std::string(c.message) + " / " + c.typed.back().second;
        EXPECT_EQ(result, IDCANCEL) << what;
        EXPECT_TRUE(stayedOpen) << what;
        ASSERT_EQ(boxes_.calls.size(), 1u) << what;
        EXPECT_EQ(boxes_.calls[0].text, c.message);
        EXPECT_EQ(boxes_.calls[0].caption, "Kelvane::Options");
        EXPECT_EQ(boxes_.calls[0].style, static_cast<UINT>(MB_OK));
        // Compared with the defaults, not with a copy: as no case stores anything, style_ needs no
        // reset inside the loop.
        EXPECT_TRUE(SameStyle(style_, MVibroStyle())) << what;
    }
}

TEST_F(VibroDialogTest, ModeButtons) {
    // Each stored mode marks its own button alone.
    for (std::int16_t mode : {0, 1, 2}) {
        style_.Mode = mode;
        std::vector<WORD> checks;
        run([&](TDialog& d) { checks = marks(d); });
        std::vector<WORD> expected(3, BF_UNCHECKED);
        // The mode serves as the index, so the modes tried must stay within the three entries.
        expected[mode] = BF_CHECKED;
        EXPECT_EQ(checks, expected) << mode;
    }

    // Marking a button clears the others; OK stores its mode, Cancel does not.
    style_.Mode = 0;
    std::vector<WORD> checks;
    EXPECT_EQ(run([&](TDialog& d) {
                  ClickControl(d, 322);
                  checks = marks(d);
                  ClickControl(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(checks, (std::vector<WORD>{BF_UNCHECKED, BF_UNCHECKED, BF_CHECKED}));
    // The button was marked on the screen, but Cancel left the stored mode at 0.
    EXPECT_EQ(style_.Mode, 0);
    EXPECT_EQ(run([&](TDialog& d) {
                  ClickControl(d, 322);
                  ClickControl(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(style_.Mode, 2);
    // Starts from the 2 just stored and goes to 1, so a button other than the last is stored as
    // well.
    run([&](TDialog& d) {
        ClickControl(d, 321);
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(style_.Mode, 1);
}

// A mode that marks no button (none of 0 to 2) is kept by OK.
TEST_F(VibroDialogTest, ModeWithoutAButtonIsKept) {
    // No button stands for 5, so none is marked and OK has no choice to store; the old value must
    // stay.
    style_.Mode = 5;
    std::vector<WORD> checks;
    run([&](TDialog& d) {
        checks = marks(d);
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(checks, (std::vector<WORD>(3, BF_UNCHECKED)));
    EXPECT_EQ(style_.Mode, 5);
}

TEST_F(VibroDialogTest, FieldsTakeNineCharacters) {
    run([&](TDialog& d) {
        // Eleven characters are typed and the first nine stay, the point included. The text is
        // cut, not rounded, which would end in 9.
        TypeText(d, 310, "1.234567891");
        EXPECT_EQ(ControlText(d, 310), "1.2345678");
    });
}

TEST_F(VibroDialogTest, HelpButtonShowsItsOwnTopic) {
    // The list of requests isn't tied to a test, so it is emptied before exactly one is expected.
    ClearHelpRequests();
    HWND window = nullptr;
    run([&](TDialog& d) {
        // Kept for the comparison after the dialog has closed: the request must name the dialog's
        // own window.
        window = d.HWindow;
        ClickControl(d, 11);
        EXPECT_FALSE(d.HasEnded());
    });
    ASSERT_EQ(HelpRequests().size(), 1u);
    EXPECT_EQ(HelpRequests()[0].window, window);
    EXPECT_EQ(HelpRequests()[0].file, "kelvane.hlp");
    EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(HelpRequests()[0].data, 403u);
    EXPECT_EQ(HelpViewerPage(), "403"); // the dialog's own topic
    EXPECT_NE(HelpViewerText().find("Vibration Options"), std::string::npos);
    // Closes the help viewer, so it doesn't stay open for the tests that follow.
    WinHelp(nullptr, "kelvane.hlp", HELP_QUIT, 0L);
}

} // namespace
