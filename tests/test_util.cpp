// Edit-field readers: what each accepts and refuses, the value it leaves
// behind and the message box of a refusal.

#include "settings/util.h"

#include "model/chemistr.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/testhooks.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The template's edit control and the TEdit share this id, so the two have to change together.
const int kField = 310;
const int kUntouched = -777; // a value no reader produces

// A dialog with one edit field that takes any number of characters.
class FieldDialog : public TDialog {
public:
    // The limit of 0 lets type() enter the 10-character texts in full, which the length refusals
    // in the tables depend on.
    FieldDialog() : TDialog(nullptr, "UTILFIELD") { Field = new TEdit(this, kField, 0); }
    TEdit* Field;
};

class EditReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DialogTemplate t;
        t.caption = "Field";
        t.cx = 100;
        t.cy = 40;
        t.style = WS_POPUP | WS_CAPTION;
        DialogControlTemplate edit;
        edit.kind = ControlKind::Edit;
        edit.id = kField;
        edit.x = 5;
        edit.y = 5;
        edit.cx = 60;
        edit.cy = 12;
        edit.style = WS_BORDER | WS_TABSTOP;
        t.controls.push_back(edit);
        RegisterDialog("UTILFIELD", t);
    }

    void SetUp() override {
        dialog_ = new FieldDialog();
        ASSERT_TRUE(dialog_->Create());
    }
    void TearDown() override { delete dialog_; }

    // Empties the field first, since the cases of a test share one dialog, and reads the text back
    // so that a shortened input cannot pass for the one meant.
    void type(const std::string& text) {
        dialog_->Field->Clear();
        dialog_->Field->Insert(text.c_str());
        ASSERT_EQ(dialog_->Field->GetText(), text);
    }

    // The one box a refusal shows, checked to the letter.
    void expectRefusalBox(const char* message, const std::string& input) {
        // Fatal, because the lines below index the first entry. Exactly one box is required, so a
        // reader that reported the same input twice would fail as well.
        ASSERT_EQ(boxes_.size(), 1u) << "input \"" << input << "\"";
        EXPECT_EQ(boxes_[0].text, message);
        EXPECT_EQ(boxes_[0].caption, "Kelvane::Options");
        EXPECT_EQ(boxes_[0].style, MB_OK);
        EXPECT_EQ(boxes_[0].owner, dialog_->HWindow);
    }

    FieldDialog* dialog_ = nullptr;
    // Has to stay declared before boxes_, which binds to its calls; members are initialized in
    // order of declaration.
    MessageBoxRecorder recorder_;
    std::vector<MessageBoxCall>& boxes_ = recorder_.calls;
};

TEST_F(EditReaderTest, IntegerField) {
    struct Case {
        const char* text;
        int result;
        int value; // kUntouched: the reader left it alone
    };
    // The range passed below is 0 to 10 with both ends allowed. The table separates three
    // refusals: a number that is read but out of range is stored ("11" leaves 11), text without a
    // leading number stores 0, and an empty or too long text leaves the variable alone.
    const Case cases[] = {
        {"10", 0, 10},
        {"+3", 0, 3},
        {" 7", 0, 7},
        {"0", 0, 0},
        {"007", 0, 7},
        {"\t5", 0, 5},
        {"11", 1, 11}, // out of range, but stored
        {"-1", 1, -1},
        {"7a", 1, 7}, // something follows the digits
        {"7 ", 1, 7},
        {"1.5", 1, 1},
        {"65537", 1, 65537}, // tested as typed, not as 16 bits
        {"123456789", 1, 123456789},
        {"", 1, kUntouched},           // empty
        {"1234567890", 1, kUntouched}, // longer than 9 characters
        {"+", 1, 0},
        {"a", 1, 0},
        {" ", 1, 0},
        {"--1", 1, 0},
        {"0x5", 1, 0},
    };
    for (const Case& c : cases) {
        type(c.text);
        boxes_.clear();
        // Starting from the marker tells a reader that stored 0, as for "+", from one that stored
        // nothing, as for the empty text.
        int value = kUntouched;
        EXPECT_EQ(GetEditInt(dialog_->Field, value, dialog_->HWindow, " Wrong Bond Color", 0, 10),
                  c.result)
            << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        if (c.result == 0)
            EXPECT_TRUE(boxes_.empty()) << '"' << c.text << '"';
        else
            expectRefusalBox(" Wrong Bond Color", c.text);
        EXPECT_EQ(dialog_->Field->GetText(), c.text) << "the field keeps its text";
    }
}

TEST_F(EditReaderTest, RealField) {
    // The value stored for "1e99", which exceeds the largest float; the range check then refuses
    // it.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        float min, max;
        int result;
        float value; // NAN: the reader left it alone
    };
    // The limits are inclusive, as "0.01" and "10" show. A refused text still leaves the number
    // read before the offending character: "2 " stores 2 and "1e+" stores 1. "1e-40" is below the
    // smallest normal float, yet must arrive as the subnormal value rather than as 0.
    const Case cases[] = {
        {"10", 0.01f, 10.0f, 0, 10.0f},
        {"1e1", 0.01f, 10.0f, 0, 10.0f},
        {".5", 0.01f, 10.0f, 0, 0.5f},
        {"0.01", 0.01f, 10.0f, 0, 0.01f},
        {"5.", 0.01f, 10.0f, 0, 5.0f},
        {"+2.5", 0.01f, 10.0f, 0, 2.5f},
        {" 3", 0.01f, 10.0f, 0, 3.0f},
        {"1E+1", 0.01f, 10.0f, 0, 10.0f},
        {"100e-1", 0.01f, 10.0f, 0, 10.0f},
        {"0.06", 0.01f, 10.0f, 0, 0.06f},
        {"180", 0.01f, 180.0f, 0, 180.0f},
        {"0", 0.0f, 10.0f, 0, 0.0f},    // a covalent radius may be 0
        {"0,5", 0.01f, 10.0f, 1, 0.0f}, // decimal comma: ",5" follows
        {"10.01", 0.01f, 10.0f, 1, 10.01f},
        {"0", 0.01f, 10.0f, 1, 0.0f},
        {"1.01", 0.01f, 1.0f, 1, 1.01f},
        {"-.5", 0.01f, 10.0f, 1, -0.5f},
        {"1e", 0.01f, 10.0f, 1, 1.0f}, // no exponent digits: "e" follows
        {"1e+", 0.01f, 10.0f, 1, 1.0f},
        {"2 ", 0.01f, 10.0f, 1, 2.0f},
        {"e5", 0.01f, 10.0f, 1, 0.0f},
        {".", 0.01f, 10.0f, 1, 0.0f},
        {"inf", 0.01f, 10.0f, 1, 0.0f},
        {"nan", 0.01f, 10.0f, 1, 0.0f},
        {"0x1p3", 0.01f, 10.0f, 1, 0.0f},
        {"1e99", 0.01f, 10.0f, 1, inf},
        {"-1e99", 0.01f, 10.0f, 1, -inf},
        {"1e-99", 0.01f, 10.0f, 1, 0.0f},
        {"1e-40", 0.0f, 10.0f, 0, static_cast<float>(1e-40)},
        {"", 0.01f, 10.0f, 1, NAN},
        {"0.00000001", 0.0f, 10.0f, 1, NAN}, // 10 characters
    };
    for (const Case& c : cases) {
        type(c.text);
        boxes_.clear();
        float value = NAN;
        EXPECT_EQ(GetEditFloat(dialog_->Field, value, dialog_->HWindow, " Wrong Bond Width ", c.min,
                               c.max),
                  c.result)
            << '"' << c.text << '"';
        // NaN compares unequal to itself, so an untouched value needs its own test; the other
        // values are compared exactly, without a tolerance.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << '"' << c.text << '"';
        else
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        if (c.result == 0)
            EXPECT_TRUE(boxes_.empty()) << '"' << c.text << '"';
        else
            expectRefusalBox(" Wrong Bond Width ", c.text);
    }
}

// The decimal point stays a point whatever locale the program runs in.
TEST_F(EditReaderTest, RealFieldIgnoresTheLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool haveCommaLocale = false;
    // Installed locales differ between systems, so the first one that can be set is used. Without
    // one the checks below still run, in the locale already active.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            haveCommaLocale = true;
            break;
        }
    type("0.5");
    float value = 0;
    EXPECT_EQ(GetEditFloat(dialog_->Field, value, dialog_->HWindow, "m", 0.01f, 10.0f), 0);
    EXPECT_EQ(value, 0.5f);
    type("0,5");
    // Reading the comma as a decimal point would give 0.5, inside the range, and return 0.
    EXPECT_EQ(GetEditFloat(dialog_->Field, value, dialog_->HWindow, "m", 0.01f, 10.0f), 1);
    // The locale belongs to the whole process, so it is put back before GTEST_SKIP, which returns
    // from the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!haveCommaLocale)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST_F(EditReaderTest, ElementField) {
    const char* const message = " Wrong Atomic Number \n or Chemical Symbol";
    struct Case {
        const char* text;
        int result;
        int element;
    };
    // The field takes an atomic number from 1 to 103 or a symbol in either case. Unlike in the
    // integer field, a number outside the range stores 0, not itself: "104" leaves 0. A leading
    // blank is accepted before a number but not before a symbol.
    const Case cases[] = {
        {"6", 0, 6},
        {"06", 0, 6},
        {"c", 0, 6},
        {"C", 0, 6},
        {"CL", 0, 17},
        {"cl", 0, 17},
        {"Cl", 0, 17},
        {"B", 0, 5},
        {"103", 0, 103},
        {"1", 0, 1},
        {"+8", 0, 8},
        {" 8", 0, 8},
        {"H", 0, 1},
        {"he", 0, 2},
        {"lR", 0, 103},
        {"0", 1, 0},
        {"104", 1, 0},
        {"-6", 1, 0},
        {"C1", 1, 0},
        {"Xx", 1, 0},
        {"6 ", 1, 0},
        {" C", 1, 0},
        {"Carbon", 1, 0},
        {"", 1, kUntouched},
        {"1234567890", 1, kUntouched},
    };
    for (const Case& c : cases) {
        type(c.text);
        boxes_.clear();
        int element = kUntouched;
        EXPECT_EQ(GetEditSymbol(dialog_->Field, element, dialog_->HWindow, message), c.result)
            << '"' << c.text << '"';
        EXPECT_EQ(element, c.element) << '"' << c.text << '"';
        if (c.result == 0)
            EXPECT_TRUE(boxes_.empty()) << '"' << c.text << '"';
        else
            expectRefusalBox(message, c.text);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Created before any test opens a dialog, and alive until RUN_ALL_TESTS has returned. Qt takes
    // its own options out of argc and argv before GoogleTest looks at them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
