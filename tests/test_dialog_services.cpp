// Message boxes, the file dialog, the clipboard and the help viewer, headless.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/clipboard.h"
#include "platform/filedlg.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/testhooks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// ---------------------------------------------------------------- message boxes

TEST(MessageBoxTest, HookRecordsTextCaptionAndStyleExactly) {
    // The recorder answers with IDCANCEL, which a real MB_OK box does not give: its button and
    // Escape both yield IDOK, as the next test shows. Getting IDCANCEL back therefore proves that
    // the answer came from the recorder.
    MessageBoxRecorder boxes(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "File does not exist or it has a wrong format", "File Error",
                         MB_OK | MB_ICONEXCLAMATION),
              IDCANCEL);
    // The leading space and the spaces around the line break are part of the text and must be
    // recorded untrimmed.
    EXPECT_EQ(MessageBox(nullptr, " Wrong Atomic Number \n or Chemical Symbol", "Kelvane::Options",
                         MB_OK),
              IDCANCEL);
    // An ASSERT and not an EXPECT, because the lines after it index calls[0] and calls[1].
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].text, "File does not exist or it has a wrong format");
    EXPECT_EQ(boxes.calls[0].caption, "File Error");
    EXPECT_EQ(boxes.calls[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.calls[1].text, " Wrong Atomic Number \n or Chemical Symbol");
    EXPECT_EQ(boxes.calls[1].style, MB_OK);
}

// A real box, answered by pressing one of its buttons or a key from the
// event loop it runs.
TEST(MessageBoxTest, RealBoxWaitsAndAnswersTheButtonPressed) {
    struct Case {
        UINT style;
        std::function<void(QMessageBox&)> act;
        int result;
    };
    // The button is captured by value, since the returned function outlives this call.
    // QMessageBox::button gives null for a button the box lacks, so each case must pair a style
    // with a button which that style shows.
    auto press = [](QMessageBox::StandardButton which) {
        return [which](QMessageBox& box) { box.button(which)->click(); };
    };
    // The key event goes straight to the box and is handled before sendEvent returns, so no window
    // focus is needed. With MB_OK alone Escape still has to answer IDOK, while with MB_OKCANCEL it
    // answers IDCANCEL.
    auto escape = [](QMessageBox& box) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &key);
    };
    const Case cases[] = {
        {MB_OK, press(QMessageBox::Ok), IDOK},
        {MB_OK | MB_ICONEXCLAMATION, escape, IDOK},
        {MB_OKCANCEL, press(QMessageBox::Ok), IDOK},
        {MB_OKCANCEL, press(QMessageBox::Cancel), IDCANCEL},
        {MB_OKCANCEL | MB_ICONINFORMATION, escape, IDCANCEL},
        {MB_YESNO, press(QMessageBox::No), IDNO},
    };
    for (const Case& c : cases) {
        std::string shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // MessageBox blocks until it is answered, so the answer has to be queued first: the timer
        // fires once the box runs its event loop. Capturing by reference works because the box is
        // closed, and MessageBox returns, within the same round of the loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Title, text and icon are read before the action, which closes the box.
            shown = box->windowTitle().toStdString() + "|" + box->text().toStdString();
            icon = box->icon();
            c.act(*box);
        });
        EXPECT_EQ(MessageBox(nullptr, "Sorry, Not implemented yet", "Kelvane", c.style), c.result)
            << c.style;
        EXPECT_EQ(shown, "Kelvane|Sorry, Not implemented yet");
        // The style packs buttons and icon into one number, and MB_ICONMASK keeps the icon bits
        // only. MB_OKCANCEL | MB_ICONINFORMATION thus expects Information, and plain MB_YESNO
        // expects NoIcon.
        EXPECT_EQ(icon, (c.style & MB_ICONMASK) == MB_ICONEXCLAMATION   ? QMessageBox::Warning
                        : (c.style & MB_ICONMASK) == MB_ICONINFORMATION ? QMessageBox::Information
                                                                        : QMessageBox::NoIcon);
    }
}

// ------------------------------------------------------------------ file dialog

class FileDialogTest : public ::testing::Test {
protected:
    // Each test gets its own folder and runs with it as the current directory, so relative names
    // resolve there. The nested folder is made before the files because opening a QFile for
    // writing does not create missing folders.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        start = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        QDir(dir.path()).mkpath(longFolder);
        for (const QString& name : {QStringLiteral("water.xyz"), QStringLiteral("notes.txt"),
                                    longFolder + QStringLiteral("/Mixed Case.XYZ")}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // The hook and the current directory belong to the whole process and would leak into the next
    // test. The directory is also restored before the fixture is destroyed, when QTemporaryDir
    // deletes the folder.
    void TearDown() override {
        SetFileDialogHook(nullptr);
        QDir::setCurrent(start);
    }

    // Runs the dialog the way File Open does.
    int Open(std::string& path) {
        // The one string serves both ways: it goes in as the pattern and, after IDOK, holds the
        // chosen file. After IDCANCEL it still holds the pattern.
        auto* dialog = new TFileDialog(nullptr, SD_FILEOPEN, path);
        return dialog->GetApplication()->ExecDialog(dialog);
    }

    QTemporaryDir dir;
    QString start;
    // A folder path much longer than 79 characters, with upper case.
    const QString longFolder = QStringLiteral("Structures/A Rather Long Folder Name For Testing/"
                                              "Another Level With Upper Case Letters");
};

// The hook stands in for the user. It receives the pattern and the start folder, writes a choice
// and returns true for OK, and the rest of the dialog's work on that choice is what gets checked.
TEST_F(FileDialogTest, OkGivesTheAbsolutePathUncutAndMovesTheCurrentDirectory) {
    std::string seenPattern, seenFolder;
    ScopedFileDialogHook hook(
        [&](const std::string& pattern, const std::string& folder, std::string& chosen) {
            seenPattern = pattern;
            seenFolder = folder;
            // A relative choice, so the absolute path expected below has to come from joining it
            // to the current directory.
            chosen = (longFolder + QStringLiteral("/Mixed Case.XYZ")).toStdString();
            return true;
        });
    std::string path = "*.xyz";
    EXPECT_EQ(Open(path), IDOK);
    EXPECT_EQ(seenPattern, "*.xyz");
    // The pattern "*.xyz" names no folder, so the dialog is told the current directory.
    EXPECT_EQ(seenFolder, QDir::cleanPath(dir.path()).toStdString());
    const std::string expected =
        QDir::cleanPath(dir.filePath(longFolder + QStringLiteral("/Mixed Case.XYZ"))).toStdString();
    EXPECT_EQ(path, expected);
    // The relative part alone has 101 characters, 86 for the folder and 15 for "/Mixed Case.XYZ",
    // so the limit is passed wherever the temporary folder lies.
    EXPECT_GT(path.size(), 79u);
    EXPECT_EQ(QDir::currentPath(), QDir::cleanPath(dir.filePath(longFolder)));
}

// The hook writes the name of a file that exists and then returns false, so only the false can be
// the reason why the choice is dropped.
TEST_F(FileDialogTest, CancelLeavesBufferAndDirectory) {
    ScopedFileDialogHook hook([](const std::string&, const std::string&, std::string& chosen) {
        chosen = "water.xyz";
        return false;
    });
    std::string path = "*.en*";
    EXPECT_EQ(Open(path), IDCANCEL);
    EXPECT_EQ(path, "*.en*");
    EXPECT_EQ(QDir::currentPath(), QDir::cleanPath(dir.path()));
}

// The buffer is split at its last folder: "*.XYZ" arrives as the pattern with its case kept, and
// the relative folder before it arrives as an absolute path. The choice is absolute this time, so
// it must come back unchanged.
TEST_F(FileDialogTest, PatternWithAFolderStartsThere) {
    std::string seenPattern, seenFolder;
    ScopedFileDialogHook hook(
        [&](const std::string& pattern, const std::string& folder, std::string& chosen) {
            seenPattern = pattern;
            seenFolder = folder;
            chosen = folder + "/Mixed Case.XYZ";
            return true;
        });
    std::string path = (longFolder + QStringLiteral("/*.XYZ")).toStdString();
    EXPECT_EQ(Open(path), IDOK);
    EXPECT_EQ(seenPattern, "*.XYZ");
    EXPECT_EQ(seenFolder, QDir::cleanPath(dir.filePath(longFolder)).toStdString());
    EXPECT_EQ(path, seenFolder + "/Mixed Case.XYZ");
}

// The entries the dialog lists, as it shows them.
QStringList Listed(QWidget* dialog) {
    // A dialog without a "fileList" widget yields an empty list, which then fails the comparison
    // in the caller.
    QStringList names;
    if (auto* list = dialog->findChild<QListWidget*>(QStringLiteral("fileList")))
        for (int row = 0; row < list->count(); ++row)
            names << list->item(row)->text();
    return names;
}

// The real dialog: it starts in the current directory with the pattern in
// its name field and the pattern and all files offered; typed text filters,
// enters a folder or opens the file; Alt+letters reach its fields.
TEST_F(FileDialogTest, RealDialogListsThePatternAndReturnsTheChoice) {
    QStringList filters, listed, typedPattern, typedFolder;
    QString title, fieldText, lookIn, missing;
    std::vector<bool> focused;
    // This runs inside the event loop of the Open call further down. What it sees is stored in the
    // locals and compared after the dialog has closed, when the widgets can no longer be asked.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("fileList"));
        // If a widget is missing, Escape closes the dialog so that Open returns and the checks
        // below fail; otherwise the test would wait for ever.
        if (!field || !types || !list) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        title = dialog->windowTitle();
        for (int i = 0; i < types->count(); ++i)
            filters << types->itemText(i);
        fieldText = field->text();
        // The label's tool tip carries the full folder path, which is compared with the temporary
        // folder below.
        lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookIn"))->toolTip();
        listed = Listed(dialog);
        // hasFocus is true only in the active window, so the dialog has to be active before the
        // Alt keys are tried.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog->windowHandle(), 1000));
        // The keys are sent to the window and not to a widget, so the dialog itself must route
        // each one to its field. The name field comes last and keeps the focus for the typing that
        // follows.
        for (const auto& [key, widget] : {std::pair<Qt::Key, QWidget*>{Qt::Key_I, list},
                                          {Qt::Key_T, types},
                                          {Qt::Key_N, field}}) {
            QTest::keyClick(dialog->windowHandle(), key, Qt::AltModifier);
            focused.push_back(widget->hasFocus());
        }
        // The field still holds "*.xyz", and typed keys would be added to it. Return on a name
        // with wildcards only filters the list again, and the dialog stays open.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("*.txt"));
        QTest::keyClick(field, Qt::Key_Return);
        typedPattern = Listed(dialog);
        // Return on a folder's name enters it. The steps after this one depend on the dialog now
        // showing Structures.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("Structures"));
        QTest::keyClick(field, Qt::Key_Return);
        typedFolder = Listed(dialog);
        // There is no clear here: entering a folder must leave the field ready for a new name.
        // Leftover text would turn up in the message compared below. A file that cannot be opened
        // keeps the dialog open and fills the message label.
        QTest::keyClicks(field, QStringLiteral("missing.xyz"));
        QTest::keyClick(field, Qt::Key_Return);
        missing = dialog->findChild<QLabel*>(QStringLiteral("message"))->text();
        field->clear();
        // The name is resolved against the folder on show, so from Structures it leads back to
        // water.xyz in the temporary folder. Alt+O then accepts it, which closes the dialog and
        // lets Open return IDOK.
        QTest::keyClicks(field, QStringLiteral("../water.xyz"));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_O, Qt::AltModifier);
    });
    std::string path = "*.xyz";
    EXPECT_EQ(Open(path), IDOK);
    EXPECT_EQ(title, QStringLiteral("Open"));
    EXPECT_EQ(filters, QStringList({"*.xyz (*.xyz)", "All files (*)"}));
    EXPECT_EQ(fieldText, QStringLiteral("*.xyz"));
    EXPECT_EQ(lookIn, QDir::cleanPath(dir.path()));
    // Folders are listed whatever the pattern, and notes.txt is filtered out. After "*.txt" is
    // typed, the two files change places.
    EXPECT_EQ(listed, QStringList({"../", "Structures/", "water.xyz"}));
    EXPECT_EQ(focused, std::vector<bool>({true, true, true}));
    EXPECT_EQ(typedPattern, QStringList({"../", "Structures/", "notes.txt"}));
    EXPECT_EQ(typedFolder, QStringList({"../", "A Rather Long Folder Name For Testing/"}));
    EXPECT_EQ(missing, QStringLiteral("Cannot open %1/Structures/missing.xyz: No such file or "
                                      "directory")
                           .arg(QDir::cleanPath(dir.path())));
    EXPECT_EQ(path, QDir::cleanPath(dir.filePath("water.xyz")).toStdString());

    // Escape and Cancel (Alt+C) leave the buffer as it was.
    for (const auto& key :
         {std::pair<Qt::Key, Qt::KeyboardModifiers>{Qt::Key_Escape, Qt::NoModifier},
          {Qt::Key_C, Qt::AltModifier}}) {
        // Each Open runs an event loop of its own, so each round needs a new timer, set before the
        // call that blocks.
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialog->activateWindow();
                (void)QTest::qWaitForWindowActive(dialog->windowHandle(), 1000);
                QTest::keyClick(dialog->windowHandle(), key.first, key.second);
            }
        });
        std::string pattern = "*.xyz";
        EXPECT_EQ(Open(pattern), IDCANCEL);
        EXPECT_EQ(pattern, "*.xyz");
    }
}

// Names that are not UTF-8 keep their bytes: the folder of the buffer's
// pattern as the dialog is told it, and the file chosen there.
TEST_F(FileDialogTest, ANameThatIsNotUtf8KeepsItsBytes) {
    // From here on the paths are plain bytes in std::string. The bytes FF FE are not valid UTF-8
    // and could not be relied on to survive a trip through QString.
    const std::string root = QFile::encodeName(QDir::cleanPath(dir.path())).toStdString();
    const std::string folder = root + "/d\xFF\xFE";
    const std::string file = folder + "/w\xFF\xFE.xyz";
    // std::filesystem and ofstream hand the bytes to the system as they are, so the folder and the
    // file really carry these names.
    std::filesystem::create_directory(folder);
    std::ofstream(file, std::ios::binary) << "1\n\nHe 0 0 0\n";
    std::string seenFolder;
    ScopedFileDialogHook hook(
        [&](const std::string&, const std::string& start, std::string& chosen) {
            seenFolder = start;
            chosen = "d\xFF\xFE/w\xFF\xFE.xyz"; // relative to the current directory
            return true;
        });
    std::string path = "d\xFF\xFE/*.xyz";
    EXPECT_EQ(Open(path), IDOK);
    EXPECT_EQ(seenFolder, folder);
    EXPECT_EQ(path, file);
    // Read through std::filesystem, which keeps the raw bytes that a QString path could lose.
    EXPECT_EQ(std::filesystem::current_path().native(), folder);
    // Choosing the file moved the process into this folder, so it steps out before the folder is
    // deleted.
    QDir::setCurrent(dir.path());
    std::filesystem::remove_all(folder); // QTemporaryDir cannot name it
}

// Names as the dialog shows them: UTF-8 as it is, anything else escaped so
// that two names never look the same.
TEST(FileDialogNames, ReadableNameEscapesWhatIsNotUtf8) {
    // Bad bytes are escaped one at a time, so a broken sequence of four gives four escapes, while
    // a valid sequence such as E2 82 AC becomes one character. The line feed is valid UTF-8 and is
    // escaped all the same.
    const std::pair<std::string, QString> cases[] = {
        {"water.xyz", QStringLiteral("water.xyz")},
        {"caf\xC3\xA9 \xE2\x82\xAC.pdb", QStringLiteral("caf\u00E9 \u20AC.pdb")},
        {"\xFF\xFE.xyz", QStringLiteral("\\xFF\\xFE.xyz")},
        {"a\\b", QStringLiteral("a\\b")},                    // a plain name keeps its backslash
        {"a\\b\xFF", QStringLiteral("a\\\\b\\xFF")},         // doubled beside an escape
        {"\xC3", QStringLiteral("\\xC3")},                   // cut short
        {"\xC0\xAF", QStringLiteral("\\xC0\\xAF")},          // overlong "/"
        {"\xED\xA0\x80", QStringLiteral("\\xED\\xA0\\x80")}, // a surrogate
        {"\xF4\x90\x80\x80", QStringLiteral("\\xF4\\x90\\x80\\x80")}, // past U+10FFFF
        {"line\nfeed", QStringLiteral("line\\x0Afeed")},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(readableName(bytes), shown) << bytes;
}

// A folder listed: "..", folders, then the matching files, each in byte
// order; patterns without case; hidden names and other kinds left out.
TEST_F(FileDialogTest, ListFolderSortsByBytesAndMatchesWithoutCase) {
    const std::string root = QFile::encodeName(QDir::cleanPath(dir.path())).toStdString();
    for (const char* name : {"b.PDB", "a.pdb", "\xFF.pdb", ".hidden.pdb", "c.txt"})
        std::ofstream(root + "/" + name) << "x";
    std::filesystem::create_directory(root + "/zeta");
    std::filesystem::create_directory(root + "/.git");
    // A link to a folder counts as a folder and is listed as "Alpha/". The dangling link below
    // matches the pattern by name but leads nowhere, so it must be left out.
    std::filesystem::create_symlink(root + "/zeta", root + "/Alpha");
    std::filesystem::create_symlink(root + "/gone", root + "/dangling.pdb");
    std::vector<FolderEntry> entries;
    int error = 0;
    // The pattern string holds two alternatives parted by a space, and a file needs to match only
    // one of them.
    ASSERT_TRUE(listFolder(root, "*.pdb *.ent", entries, error));
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries)
        names.push_back(entry.name + (entry.folder ? "/" : ""));
    // Upper case sorts first, as A is 0x41, S is 0x53 and z is 0x7A. FF comes last only if bytes
    // are compared as unsigned; as a signed char it would be -1 and come first.
    EXPECT_EQ(names, std::vector<std::string>(
                         {"../", "Alpha/", "Structures/", "zeta/", "a.pdb", "b.PDB", "\xFF.pdb"}));
    EXPECT_FALSE(listFolder(root + "/none", "*", entries, error));
    EXPECT_EQ(error, ENOENT);
    // The root has no parent, so ".." must not lead its list as it does elsewhere. The empty()
    // test guards front().
    ASSERT_TRUE(listFolder("/", "*", entries, error));
    EXPECT_TRUE(entries.empty() || entries.front().name != "..");
    std::filesystem::remove(root + "/\xFF.pdb"); // QTemporaryDir cannot name it
}

// -------------------------------------------------------------------- clipboard

TEST(ClipboardTest, BitmapRoundTripAndTheClipboardTakesTheBitmapOver) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The line runs from (0,0) to (39,29), since 39 * 3 / 4 is 29, the last row. A flipped picture
    // would differ, and the unequal red and blue would show swapped channels.
    for (int x = 0; x < 40; ++x)
        picture.setPixel(x, x * 3 / 4, qRgb(200, 10, 30));
    // Counted before the bitmap is made, so the count returns to this value only when the handle
    // has been freed.
    const int bitmapsBefore = LiveGdiCounts().bitmaps;
    HBITMAP bitmap = CreateBitmapFromImage(picture);
    ASSERT_NE(bitmap, nullptr);

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "open already";
    EXPECT_TRUE(EmptyClipboard());
    // After this call the bitmap belongs to the clipboard, and the caller must not delete it.
    EXPECT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(LiveGdiCounts().bitmaps, bitmapsBefore) << "the bitmap was taken over";

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    // The clipboard may hand the image back in another pixel format, so it is converted before the
    // comparison.
    const QImage copied =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied, picture);
}

// The text "before" is a witness: if any of the refused calls touched the clipboard, it would be
// gone.
TEST(ClipboardTest, NothingIsPlacedWhileTheClipboardIsClosed) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(EmptyClipboard());
    HBITMAP bitmap = CreateBitmapFromImage(QImage(4, 4, QImage::Format_RGB32));
    // Counted after the bitmap is made, hence the minus one below. A refused bitmap is used up
    // just like an accepted one, so callers have nothing to delete on either path.
    const int bitmaps = LiveGdiCounts().bitmaps;
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), nullptr);
    EXPECT_EQ(LiveGdiCounts().bitmaps, bitmaps - 1) << "deleted all the same";
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));

    // With the clipboard open, these refusals are due to the null handle or the format and not to
    // a closed clipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(SetClipboardData(CF_BITMAP, static_cast<HBITMAP>(nullptr)), nullptr);
    EXPECT_EQ(SetClipboardData(99, static_cast<HANDLE>(nullptr)), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

// ------------------------------------------------------------------ help viewer

class HelpTest : public ::testing::Test {
protected:
    // The request log is shared by the whole process, and some tests count its entries exactly, so
    // it has to start empty.
    void SetUp() override {
        ClearResources();
        ClearHelpRequests();
    }
    // HELP_QUIT closes the viewer for the next test. It is recorded like other commands, so the
    // log is cleared after it.
    void TearDown() override {
        WinHelp(nullptr, "kelvane.hlp", HELP_QUIT, 0);
        ClearResources();
        ClearHelpRequests();
    }
};

TEST_F(HelpTest, CommandsAreRecordedAndShowTheirPart) {
    struct Case {
        UINT command;
        DWORD data;
        const char* key; // the keyword forms
        const char* page;
        const char* text; // a part of what the viewer shows
    };
    // A context number without a topic, 999, falls back to the contents. A partial keyword opens
    // the topic when just one fits, as "bond f" does with 402, and otherwise shows the search
    // page, as "BOND" and the empty key do.
    const Case cases[] = {
        {HELP_CONTENTS, 0, nullptr, "contents", "Kelvane Help Contents"},
        {HELP_INDEX, 501, nullptr, "contents", "Mode Selection"},
        {HELP_CONTEXT, 402, nullptr, "402", "Chemistry Options"},
        {HELP_CONTEXT, 999, nullptr, "contents", "Kelvane Help Contents"},
        {HELP_PARTIALKEY, 0, "", "search", "Vibration Options"},
        {HELP_PARTIALKEY, 0, "bond f", "402", "Bond Fudge (0.01 to 10"},
        {HELP_PARTIALKEY, 0, "BOND", "search", "bond width"},
        {HELP_KEY, 0, "sphere factor", "401", "sets how the molecule is drawn"},
        {HELP_HELPONHELP, 0, nullptr, "helponhelp", "Using Help"},
    };
    for (const Case& c : cases) {
        // The test is for null and not for an empty key: "" is a real keyword request and must
        // take the keyword form.
        const BOOL shown = c.key ? WinHelp(nullptr, "kelvane.hlp", c.command, c.key)
                                 : WinHelp(nullptr, "kelvane.hlp", c.command, c.data);
        EXPECT_TRUE(shown) << c.page;
        EXPECT_TRUE(HelpViewerOpen());
        EXPECT_EQ(HelpViewerPage(), c.page) << c.command << " " << c.data;
        EXPECT_NE(HelpViewerText().find(c.text), std::string::npos)
            << c.page << ": " << HelpViewerText();
        ASSERT_FALSE(HelpRequests().empty());
        EXPECT_EQ(HelpRequests().back().file, "kelvane.hlp");
        EXPECT_EQ(HelpRequests().back().command, c.command);
        EXPECT_EQ(HelpRequests().back().data, c.data);
        EXPECT_EQ(HelpRequests().back().key, c.key ? c.key : "");
    }
    // One record for each call, with nothing added by the viewer's own page changes.
    EXPECT_EQ(HelpRequests().size(), std::size(cases));

    EXPECT_TRUE(WinHelp(nullptr, "kelvane.hlp", HELP_QUIT, 0));
    EXPECT_FALSE(HelpViewerOpen());
    EXPECT_EQ(HelpRequests().back().command, HELP_QUIT);
}

// The phrase that must be absent is the one the "bond f" case finds on page 402, so the contents
// page cannot be the whole document.
TEST_F(HelpTest, ContentsTopicShowsOnlyItself) {
    WinHelp(nullptr, "kelvane.hlp", HELP_CONTENTS, 0);
    const std::string text = HelpViewerText();
    EXPECT_NE(text.find("Kelvane Help Contents"), std::string::npos);
    EXPECT_EQ(text.find("Bond Fudge (0.01 to 10"), std::string::npos) << "topic 402's text";
}

TEST_F(HelpTest, EveryHelpNumberOfTheProgramHasATopic) {
    // An unknown number would show "contents", so a page equal to the number proves that the topic
    // exists. A "-->" in the text would be the tail of a comment leaking into the page.
    for (DWORD number : {400u, 401u, 402u, 403u, 501u}) {
        WinHelp(nullptr, "kelvane.hlp", HELP_CONTEXT, number);
        EXPECT_EQ(HelpViewerPage(), std::to_string(number));
        EXPECT_EQ(HelpViewerText().find("-->"), std::string::npos) << HelpViewerText();
    }
    WinHelp(nullptr, "kelvane.hlp", HELP_PARTIALKEY, "");
    std::vector<std::string> index = HelpViewerIndex();
    EXPECT_EQ(std::adjacent_find(index.begin(), index.end()), index.end()) << "no entry twice";
}

// Topic anchors inside comments are examples, not topics.
TEST_F(HelpTest, TopicsInCommentsAreNotTopics) {
    // The number 400 occurs twice, first inside the comment. If that one counted, the page would
    // show "Example" in place of the real text.
    RegisterHelpDocument("kelvane.hlp", R"(<html><body>
<!-- A topic: <a name="400"></a><h2>Example</h2> -->
<a name="contents"></a><h1>Contents</h1>
<a name="400"></a><h2>Real Topic</h2><p>Real text.</p>
</body></html>)");
    WinHelp(nullptr, "kelvane.hlp", HELP_CONTEXT, 400);
    EXPECT_NE(HelpViewerText().find("Real text."), std::string::npos) << HelpViewerText();
    WinHelp(nullptr, "kelvane.hlp", HELP_PARTIALKEY, "");
    // Headings become index entries even without a keyword list, and "Example" must not be among
    // them.
    EXPECT_EQ(HelpViewerIndex(), std::vector<std::string>({"Contents", "Real Topic"}));
}

TEST_F(HelpTest, KeywordSearchListsHeadingsAndKeywords) {
    WinHelp(nullptr, "kelvane.hlp", HELP_PARTIALKEY, "");
    const std::vector<std::string> index = HelpViewerIndex();
    for (const char* entry : {"Input Options", "bond fudge", "temperature", "Mode Selection"})
        EXPECT_NE(std::find(index.begin(), index.end(), entry), index.end()) << entry;
    // Only one topic fits "temp", so the viewer goes straight to 403 and skips the search page.
    WinHelp(nullptr, "kelvane.hlp", HELP_PARTIALKEY, "temp");
    EXPECT_EQ(HelpViewerPage(), "403");
}

// A keyword is listed once whatever its case, with every topic that has it:
// "file" (opening a file) and "File" (the menu) are one entry.
TEST_F(HelpTest, EachKeywordIsListedOnceInAnyCase) {
    WinHelp(nullptr, "kelvane.hlp", HELP_PARTIALKEY, "");
    std::vector<std::string> index = HelpViewerIndex();
    // A lower bound, so that the check for duplicates cannot pass on an empty or nearly empty
    // index.
    ASSERT_GT(index.size(), 20u);
    // Folding the case makes "File" and "file" equal. The unsigned char matters because tolower is
    // undefined for negative values other than EOF.
    for (std::string& entry : index)
        std::transform(entry.begin(), entry.end(), entry.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // adjacent_find sees equal neighbours only, so the entries are sorted first.
    std::vector<std::string> sorted = index;
    std::sort(sorted.begin(), sorted.end());
    // The message is built only when the check fails, so the iterator in it points at a real entry
    // whenever it is read.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << *std::adjacent_find(sorted.begin(), sorted.end());
    EXPECT_EQ(std::count(index.begin(), index.end(), "file"), 1);
    // Asked for by that keyword, the viewer offers the search: two topics have it.
    WinHelp(nullptr, "kelvane.hlp", HELP_KEY, "file");
    EXPECT_EQ(HelpViewerPage(), "search");
}

TEST_F(HelpTest, RegisteredDocumentReplacesTheBuiltInOne) {
    RegisterHelpDocument("kelvane.hlp", R"(<html><body>
<a name="contents"></a><h1>Own Contents</h1><p>See <a href="#7">seven</a>.</p>
<a name="7"></a><h2>Seven</h2><!-- keywords: lucky --><p>Topic seven.</p>
</body></html>)");
    // The document was registered in lower case and is asked for in upper case, so file names must
    // match without regard to case.
    WinHelp(nullptr, "KELVANE.HLP", HELP_CONTENTS, 0);
    EXPECT_NE(HelpViewerText().find("Own Contents"), std::string::npos);
    // "luck" is the start of "lucky", which stands only in the keywords comment of topic 7. Such
    // comments feed the index even though topic anchors inside comments are ignored.
    WinHelp(nullptr, "kelvane.hlp", HELP_PARTIALKEY, "luck");
    EXPECT_EQ(HelpViewerPage(), "7");
    EXPECT_NE(HelpViewerText().find("Topic seven."), std::string::npos);
}

TEST_F(HelpTest, UnknownFileOrCommandIsRefused) {
    // The call returns FALSE, yet the viewer still shows a page, "missing", that names the file.
    EXPECT_FALSE(WinHelp(nullptr, "other.hlp", HELP_CONTENTS, 0));
    EXPECT_EQ(HelpViewerPage(), "missing");
    EXPECT_NE(HelpViewerText().find("other.hlp"), std::string::npos);
    EXPECT_FALSE(WinHelp(nullptr, nullptr, HELP_CONTENTS, 0));
    EXPECT_FALSE(WinHelp(nullptr, "kelvane.hlp", 77, 0));
    // Refused requests are recorded too, including the one with a null file name.
    EXPECT_EQ(HelpRequests().size(), 3u);
}

} // namespace
