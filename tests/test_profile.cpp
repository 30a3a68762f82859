// Settings-file functions: reading, writing, file names and atomic replacement.

#include "platform/profile.h"
#include "platform/statefile.h"
#include "platform/testhooks.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bare name that the tests hand to the profile functions. It resolves to the same path as
// iniPath(), so what writeIni() puts on disk is what the functions under test read, and readIni()
// shows what they wrote.
const char* const kFile = "kelvane.ini";

// Every test gets its own empty configuration folder.
class ProfileTest : public support::ConfigFolderTest {
protected:
    ProfileTest() : ConfigFolderTest("profile") {}

    // The default "none" marks a missing key, so a test can tell it from a key that is present but
    // empty, which gives "". The returned string is built from a C string and so ends at the first
    // NUL.
    static std::string getString(const char* section, const char* key, const char* def = "none") {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, kFile);
        return buf;
    }

    // -99 plays the part that "none" plays in getString. The cast turns an unsigned result back
    // into a signed one, so a default of -3 compares as -3 and not as a huge positive number.
    static int getInt(const char* section, const char* key, int def = -99) {
        return static_cast<int>(GetPrivateProfileInt(section, key, def, kFile));
    }
};

TEST_F(ProfileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(getString("PLOT", "BondColor", "dflt"), "dflt");
    // A null default counts as an empty string.
    EXPECT_EQ(getString("PLOT", "BondColor", nullptr), "");
    EXPECT_EQ(getInt("PLOT", "BondColor", 7), 7);
    EXPECT_EQ(getInt("PLOT", "BondColor", -3), -3);
    // The parent folder is checked, not just the file, because a read must not even create the
    // folder.
    EXPECT_FALSE(fs::exists(iniPath().parent_path())) << "reading must not create anything";
}

// One file with the oddities real settings files carry; each case reads one key.
TEST_F(ProfileTest, ReadsKeysFromAnAwkwardFile) {
    // Nul= holds a NUL byte; Bin= bytes that are not text.
    writeIni(std::string("Orphan=before any section\n; a comment line\n[PLOT]\r\nBondColor=4\r\n"
                         ";Hidden=1\n  Spaced Key  =  spaced value  \nDup=first\nDup=second\n"
                         "this line has no equals sign\n=no name\nEmpty=\n"
                         "[broken section line\nAfter=still in PLOT\n"
                         "Bin=\x01\x02\xff\xfe ok\n"
                         "Nul=ab") +
             std::string(1, '\0') +
             "cd\n[ vibro ]\nMode=2\n[PLOT]\nDup=third\nLate=from the second PLOT section\n"
             "[FILE]\nType=PDB");

    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    // An expected "none" means the lookup fell through to getString's default. For Nul the file
    // holds ab, a NUL and cd, and the caller sees just "ab". An empty section name does not reach
    // Orphan, which stands before the first header.
    const std::vector<Case> cases = {
        {"PLOT", "BondColor", "4"},
        {"plot", "bondcolor", "4"},             // names compare without case
        {"PLOT", "Spaced Key", "spaced value"}, // blanks around names and values
        {" PLOT ", " Spaced Key ", "spaced value"},
        {"PLOT", "Dup", "first"}, // the first of duplicates wins
        {"PLOT", "Late", "from the second PLOT section"},
        {"PLOT", "Empty", ""},              // present but empty is not the default
        {"PLOT", "After", "still in PLOT"}, // a broken header opens no section
        {"PLOT", "Bin", "\x01\x02\xff\xfe ok"},
        {"PLOT", "Nul", "ab"},
        {"PLOT", "Hidden", "none"}, // comment
        {"PLOT", ";Hidden", "none"},
        {"PLOT", "Orphan", "none"}, // key before any section
        {"", "Orphan", "none"},
        {"PLOT", "this line has no equals sign", "none"},
        {"PLOT", "Mode", "none"}, // other section
        {"VIBRO", "Mode", "2"},   // section name trimmed inside brackets
        {"FILE", "Type", "PDB"},  // last line without a line break
        {"FILE", "Missing", "none"},
        {"NOSECTION", "Type", "none"},
        {"broken section line", "After", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getString(c.section, c.key), c.expected) << c.section << " / " << c.key;
}

// A value that holds no int reads like a missing key: the default.
TEST_F(ProfileTest, IntegerValues) {
    // Digits are read from the start of the value up to the first character that does not fit:
    // 12abc gives 12, 3.9 gives 3 and 0x10 gives 0. With no leading digit, as in .5, the default
    // comes back. In twice==300 the value begins after the first equals sign, so it is "=300" and
    // holds no number.
    writeIni("[S]\n"
             "plain=42\nneg=-17\nplus=+7\nblank= -5\ntrail=12abc\nword=abc\nempty=\n"
             "sign=-\nbig=99999999999\nsmall=-99999999999\nmax=2147483647\nmin=-2147483648\n"
             "over=2147483648\nunder=-2147483649\nfrac=3.9\nhex=0x10\nnan=nan\ninf=-inf\n"
             "twice==300\npoint=.5\n");
    struct Case {
        const char* key;
        int expected;
    };
    // The pairs max/over and min/under sit on both sides of the int range. One step outside, as
    // with 2147483648, gives the default -99; the value is neither clamped nor wrapped.
    const Case cases[] = {
        {"plain", 42},    {"neg", -17},     {"plus", 7},   {"blank", -5},  {"trail", 12},
        {"word", -99},    {"empty", -99},   {"sign", -99}, {"big", -99},   {"small", -99},
        {"max", INT_MAX}, {"min", INT_MIN}, {"over", -99}, {"under", -99}, {"frac", 3},
        {"hex", 0},       {"nan", -99},     {"inf", -99},  {"twice", -99}, {"point", -99},
        {"missing", -99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getInt("S", c.key), c.expected) << c.key;
}

TEST_F(ProfileTest, StringBufferIsBoundedAndTerminated) {
    writeIni("[S]\nK=abcdef\n");
    // One byte more than "abcdef" and its terminator need, so even the case of size 7 leaves a
    // byte behind the stated size to check.
    char buf[8];
    struct Case {
        int size;
        int count;
        const char* text;
    };
    // The returned count leaves out the terminator. Size 6 has room for five characters and the
    // NUL, hence 5 and "abcde"; size 1 has room for the NUL alone, hence 0 and "".
    const Case cases[] = {
        {8, 6, "abcdef"}, {7, 6, "abcdef"}, {6, 5, "abcde"}, {2, 1, "a"}, {1, 0, ""}};
    for (const Case& c : cases) {
        // Refilled for each case, so that text left by the case before cannot pass for a result or
        // hide a write past the end.
        std::fill(std::begin(buf), std::end(buf), 'x');
        EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, c.size, kFile), c.count) << c.size;
        EXPECT_STREQ(buf, c.text);
        // Bytes from the stated size onward must still hold the fill character, although the real
        // buffer is larger.
        for (int i = c.size; i < 8; ++i)
            EXPECT_EQ(buf[i], 'x') << "wrote past size " << c.size;
    }
    // The default is bounded the same way.
    EXPECT_EQ(GetPrivateProfileString("S", "none", "0123456789", buf, 4, kFile), 3);
    EXPECT_STREQ(buf, "012");
    // With size 0 there is no room even for a terminator, so the first byte must stay as it was. A
    // null buffer likewise reports 0 characters.
    buf[0] = 'x';
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, 0, kFile), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", nullptr, 8, kFile), 0);
}

TEST_F(ProfileTest, WritesCreateReplaceAndRemove) {
    // Neither file nor folder exists yet, so the first write makes both. Later keys join their
    // section in the order written, and a new section goes to the end of the file.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondColor", "1", kFile));
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondWidth", "6", kFile));
    EXPECT_TRUE(WritePrivateProfileString("FILE", "Type", "XYZ", kFile));
    EXPECT_EQ(readIni(), "[PLOT]\nBondColor=1\nBondWidth=6\n[FILE]\nType=XYZ\n");

    // Section and key match without case, and the spelling already in the file stays: writing
    // BONDCOLOR changes the value on the BondColor line instead of adding a second key.
    EXPECT_TRUE(WritePrivateProfileString("plot", "BONDCOLOR", "3", kFile)); // keeps spelling
    EXPECT_TRUE(WritePrivateProfileString("file", "Directory", "/tmp", kFile));
    // An empty value keeps the line as "BondWidth=". Only a null value, used further down, removes
    // it.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondWidth", "", kFile));
    EXPECT_EQ(readIni(), "[PLOT]\nBondColor=3\nBondWidth=\n[FILE]\nType=XYZ\nDirectory=/tmp\n");
    EXPECT_EQ(getString("PLOT", "BondWidth"), "");

    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondWidth", nullptr, kFile));
    EXPECT_EQ(getString("PLOT", "BondWidth"), "none");
    // Removing a key or section that is not there counts as success and leaves the text unchanged.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "NoSuchKey", nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileString("NOSECTION", nullptr, nullptr, kFile));
    EXPECT_EQ(readIni(), "[PLOT]\nBondColor=3\n[FILE]\nType=XYZ\nDirectory=/tmp\n");

    // A null key removes the whole section, header included, and the name again matches without
    // case.
    EXPECT_TRUE(WritePrivateProfileString("Plot", nullptr, nullptr, kFile));
    EXPECT_EQ(readIni(), "[FILE]\nType=XYZ\nDirectory=/tmp\n");
}

TEST_F(ProfileTest, RemovingFromAMissingFileCreatesNothing) {
    // The wanted state, no such key, already holds, so both removals succeed without making an
    // empty settings file.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondColor", nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileString("PLOT", nullptr, nullptr, kFile));
    EXPECT_FALSE(fs::exists(iniPath()));
}

TEST_F(ProfileTest, RewriteKeepsLinesItDoesNotKnow) {
    // The sample mixes line endings, comments, junk, duplicate keys and a repeated section, so
    // that one rewrite shows what is kept and what is normalized.
    writeIni("; settings\r\n"
             "Orphan=1\n"
             "[PLOT]\n"
             "; colour of bonds\n"
             "BondColor = 4 \n"
             "junk line\n"
             "Dup=a\n"
             "Dup=b\n"
             "\n"
             "[Other]\n"
             "X=1\n"
             "[PLOT]\n"
             "Dup=c\n");
    // The changed line is written afresh as key=value, so "BondColor = 4 " loses its blanks. The
    // rewrite also turns the CRLF after the first comment into a plain line feed.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondColor", "5", kFile));
    // The new key goes into the first [PLOT] section, before the blank line that parts it from
    // [Other], and not into the second [PLOT].
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "New", "n", kFile));
    EXPECT_TRUE(WritePrivateProfileString("Other", "Y", "2", kFile));
    EXPECT_EQ(readIni(), "; settings\n"
                         "Orphan=1\n"
                         "[PLOT]\n"
                         "; colour of bonds\n"
                         "BondColor=5\n"
                         "junk line\n"
                         "Dup=a\n"
                         "Dup=b\n"
                         "New=n\n"
                         "\n"
                         "[Other]\n"
                         "X=1\n"
                         "Y=2\n"
                         "[PLOT]\n"
                         "Dup=c\n");
    // Removing a key removes its shadowed copies too, so it reads as missing.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "Dup", nullptr, kFile));
    // Dup stood as a and b in the first section and as c in the second. Had just the first copy
    // gone, the next would become visible and the key would seem to have changed its value to b.
    EXPECT_EQ(getString("PLOT", "Dup"), "none");
    // Removing a section removes every section of that name with its lines.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", nullptr, nullptr, kFile));
    EXPECT_EQ(readIni(), "; settings\nOrphan=1\n[Other]\nX=1\nY=2\n");
}

// A new key goes after the last line of its section that is not blank,
// comments included; the blank lines stay before the next section.
TEST_F(ProfileTest, NewKeyFollowsTheLastTextOfItsSection) {
    struct Case {
        const char* before;
        const char* after;
    };
    // The first case also shows that a last line without a break, K=1, gains one. In the third,
    // the line holding a tab is not the end of the section, because junk follows it. The fourth
    // finds [s] for S, and the last has no such section, so one is appended.
    const Case cases[] = {
        {"[S]\r\n; one\r\n; two\r\n\r\n \r\n[T]\r\nK=1",
         "[S]\n; one\n; two\nNew=n\n\n \n[T]\nK=1\n"},
        {"[S]\n\n\n", "[S]\nNew=n\n\n\n"},
        {"[S]\nA=1\n;c\n\t\njunk\n\n[S]\n", "[S]\nA=1\n;c\n\t\njunk\nNew=n\n\n[S]\n"},
        {"[s]", "[s]\nNew=n\n"},
        {";only a comment", ";only a comment\n[S]\nNew=n\n"},
    };
    for (const Case& c : cases) {
        writeIni(c.before);
        EXPECT_TRUE(WritePrivateProfileString("S", "New", "n", kFile));
        EXPECT_EQ(readIni(), c.after) << c.before;
    }
}

TEST_F(ProfileTest, RefusesNamesAndValuesItCannotStore) {
    writeIni("[S]\nK=old\n");
    // Every refused write below is compared with this text, so a refusal that still rewrote the
    // file would show.
    const std::string before = readIni();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would read back as something else or not at all. "S]" would close its header
    // early, "K=1" would split at the wrong equals sign, ";K" would become a comment and "[K"
    // could pass for a header. A line break in a value would start a new line, so "v\n[X]" would
    // open a section of its own.
    const Case cases[] = {
        {nullptr, "K", "v"},  {"", "K", "v"},   {"  ", "K", "v"},   {"S]", "K", "v"},
        {"S\n", "K", "v"},    {"S", "", "v"},   {"S", "K=1", "v"},  {"S", "K\n", "v"},
        {"S", "[K", "v"},     {"S", ";K", "v"}, {"S", "K", "a\nb"}, {"S", "K", "a\rb"},
        {"S", "K", "v\n[X]"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, kFile))
            << (c.section ? c.section : "null") << " / " << c.key << " / " << c.value;
        EXPECT_EQ(readIni(), before);
    }
}

TEST_F(ProfileTest, OnlyABareFileNameIsAccepted) {
    // Refused are names with a slash or a backslash, the empty name, a single dot, and names
    // containing two dots in a row, even a..b, which leads to no other folder.
    const char* const names[] = {
        "../kelvane.ini", "sub/kelvane.ini", "/tmp/kelvane.ini", "..", ".", "",
        "a..b",           "dir\\file.ini"};
    // A file the refused names might otherwise reach.
    fs::create_directories(root_ / "kelvane" / "sub");
    // From the configuration folder, "../kelvane.ini" leads here. Its value differs from the
    // default, so reading it would show as "outside" instead of "dflt".
    std::ofstream(root_ / "kelvane.ini") << "[S]\nK=outside\n";
    for (const char* name : names) {
        char buf[32] = "unchanged";
        // A refused name behaves like a missing file when read: the default is copied over
        // "unchanged" and its length, 4, is returned.
        EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", buf, sizeof buf, name), 4) << name;
        EXPECT_STREQ(buf, "dflt");
        EXPECT_EQ(GetPrivateProfileInt("S", "K", 5, name), 5u) << name;
        EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", name)) << name;
        // An empty path is the sign that the name was refused.
        EXPECT_EQ(profileFilePath(name), "") << name;
    }
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", nullptr));
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 5, nullptr), 5u);
    EXPECT_FALSE(fs::exists(root_ / "kelvane" / "sub" / "kelvane.ini"));
    std::ifstream outside(root_ / "kelvane.ini");
    std::string first;
    std::getline(outside, first);
    EXPECT_EQ(first, "[S]");
}

TEST_F(ProfileTest, FileLivesInTheConfigurationFolder) {
    EXPECT_EQ(profileFilePath(kFile), (root_ / "kelvane" / "kelvane.ini").string());
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "v", kFile));
    EXPECT_TRUE(fs::is_regular_file(iniPath()));

    // Without XDG_CONFIG_HOME, or with a relative one, the folder is ~/.config.
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    // HOME points into the test's own folder, so the fallback to .config does not touch the real
    // settings of the user running the tests.
    setenv("HOME", root_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(profileFilePath(kFile), (root_ / ".config" / "kelvane" / "kelvane.ini").string());
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    EXPECT_EQ(profileFilePath(kFile), (root_ / ".config" / "kelvane" / "kelvane.ini").string());
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "home", kFile));
    EXPECT_TRUE(fs::is_regular_file(root_ / ".config" / "kelvane" / "kelvane.ini"));
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    // The write made under the fallback folder put "home" into a different file, so the first file
    // still reads "v" once XDG_CONFIG_HOME is back.
    EXPECT_EQ(getString("S", "K"), "v");
}

// The program's state files (its recent files): their folder, their bytes
// kept, the folder made, and what cannot be read or replaced.
TEST_F(ProfileTest, StateFilesLiveInTheStateFolderAndAreReplacedWhole) {
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    const char* savedState = getenv("XDG_STATE_HOME");
    // The text is copied at once because a later setenv or unsetenv may invalidate the pointer
    // from getenv. After that the pointer serves only to tell whether the variable was set.
    const std::string state = savedState ? savedState : "";
    setenv("HOME", root_.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(stateFilePath("recent"), (root_ / ".local/state/kelvane/recent").string());
    setenv("XDG_STATE_HOME", "relative/dir", 1);
    EXPECT_EQ(stateFilePath("recent"), (root_ / ".local/state/kelvane/recent").string());
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    const fs::path file = root_ / "state/kelvane/recent";
    EXPECT_EQ(stateFilePath("recent"), file.string());

    // A state file that does not exist reads as empty text.
    EXPECT_EQ(readStateFile("recent"), "");
    // The bytes FF FE are not valid UTF-8. They must come back unchanged, since a file name on
    // disk can hold such bytes.
    const std::string text = "/data/w\xFF\xFE.xyz\n/data/chain.pdb\n";
    EXPECT_TRUE(writeStateFile("recent", text)); // its folder made
    EXPECT_EQ(readStateFile("recent"), text);
    // The second text is shorter than the first, so any tail left from the old contents would
    // show.
    EXPECT_TRUE(writeStateFile("recent", "/data/chain.pdb\n"));
    EXPECT_EQ(readStateFile("recent"), "/data/chain.pdb\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1)
        << "no temporary file left beside it";

    // One byte over the limit gives empty text, not the first part of the file. The stream is a
    // temporary that closes at the end of this statement, so the bytes are on disk before the
    // read.
    std::ofstream(file, std::ios::binary) << std::string(kStateFileLimit + 1, 'x');
    EXPECT_EQ(readStateFile("recent"), "") << "too long";
    // The file has to go first, since a folder cannot be created under a name that is taken.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(writeStateFile("recent", text)) << "a folder in its place";
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(readStateFile("recent"), "");

    setenv("HOME", savedHome.c_str(), 1);
    // A variable that was unset must end unset, because an empty value is not the same state.
    if (savedState)
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(ProfileTest, FailedWriteLeavesTheOldFileWhole) {
    writeIni("; keep me\n[S]\nK=old\n");
    const std::string before = readIni();
    std::string seen;
    // The hook runs before the final replacement and gets the path of the settings file. Returning
    // false makes that step fail, which stands in for a real disk error.
    SetProfileCommitHook([&](const std::string& path) {
        seen = path;
        return false;
    });
    // Three kinds of change must fail alike: a new value, a new section and a removed section.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", kFile));
    EXPECT_FALSE(WritePrivateProfileString("T", "K", "new", kFile));
    EXPECT_FALSE(WritePrivateProfileString("S", nullptr, nullptr, kFile));
    EXPECT_EQ(seen, iniPath().string());
    EXPECT_EQ(readIni(), before);
    EXPECT_EQ(getString("S", "K"), "old");
    // No temporary file is left beside it.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(iniPath().parent_path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"kelvane.ini"});

    // A hook that lets the write through sees the file only once it is replaced.
    SetProfileCommitHook([&](const std::string&) { return readIni() == before; });
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "new", kFile));
    EXPECT_EQ(getString("S", "K"), "new");
}

// The final step failing as a full disk or a refusal would: the reason is
// given and the old file stays, with no temporary file beside it.
TEST_F(ProfileTest, FailedCommitSaysWhy) {
    struct Case {
        int error; // what the final step fails with
        const char* reason;
    };
    // Both "no space" errors share one text, and an error without a text of its own falls back to
    // the system's wording, as EIO does. With errno 0 there is no cause to name, so a general
    // sentence is given.
    const Case cases[] = {
        {ENOSPC, "there is no space left on the disk"},
        {EDQUOT, "there is no space left on the disk"},
        {EACCES, "permission was denied"},
        {EROFS, "the disk is read-only"},
        {EIO, "the system reported (Input/output error)"},
        {0, "the new file could not take the place of the old one"},
    };
    writeIni("[S]\nK=old\n");
    for (const Case& c : cases) {
        // errno is set just before the failure is reported, because the reason is derived from it.
        // Each round installs a new hook, which refers to that round's case.
        SetProfileCommitHook([&](const std::string&) {
            errno = c.error;
            return false;
        });
        // Opened inside the loop, so each round starts from the file on disk and the pending
        // change of the round before is gone.
        ProfileSession session(kFile);
        // Within a session a write changes the copy in memory and succeeds. The failure shows up
        // later, in commitChanges().
        EXPECT_TRUE(WritePrivateProfileString("S", "K", "new", kFile));
        EXPECT_EQ(getString("S", "K"), "new") << "the pending copy";
        std::string reason;
        EXPECT_FALSE(session.commitChanges(&reason));
        EXPECT_EQ(reason, c.reason) << c.error;
        EXPECT_EQ(readIni(), "[S]\nK=old\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(iniPath().parent_path()),
                                fs::directory_iterator()),
                  1);
    }
}

// One session: the file is read once, every write goes to one copy, and one
// replacement writes them all.
TEST_F(ProfileTest, SessionReadsOnceAndWritesOnce) {
    writeIni("[S]\nA=1\nB=2\n");
    int commits = 0;
    // Counts replacements of the file and lets each one through.
    SetProfileCommitHook([&](const std::string&) {
        ++commits;
        return true;
    });
    {
        ProfileSession outer(kFile);
        EXPECT_EQ(outer.path(), iniPath().string());
        // The file is changed behind the session's back, which shows whether later reads use the
        // copy or go to the disk again.
        writeIni("[S]\nA=changed on disk\n");
        EXPECT_EQ(getInt("S", "A"), 1) << "the copy read when the session began";
        EXPECT_TRUE(WritePrivateProfileString("S", "A", "10", kFile));
        {
            ProfileSession inner(kFile); // joins the outer one
            EXPECT_TRUE(WritePrivateProfileString("T", "C", "3", kFile));
            EXPECT_TRUE(WritePrivateProfileString("S", "B", nullptr, kFile));
            // The inner commit reports success but writes nothing. Its changes stay in the shared
            // copy until the outer session commits, so the count is still 0 and the disk text is
            // unchanged.
            EXPECT_TRUE(inner.commitChanges());
        }
        EXPECT_EQ(commits, 0);
        EXPECT_EQ(readIni(), "[S]\nA=changed on disk\n");
        EXPECT_EQ(getInt("S", "A"), 10);
        EXPECT_EQ(getInt("T", "C"), 3);
        EXPECT_EQ(getString("S", "B"), "none");
        // This one replacement carries all three writes: A becomes 10, B is gone and T is added.
        // It also overwrites the text put on disk meanwhile, as the copy is written whole.
        EXPECT_TRUE(outer.commitChanges());
        EXPECT_EQ(commits, 1);
        EXPECT_TRUE(outer.commitChanges()) << "nothing new to write";
        EXPECT_EQ(commits, 1);
    }
    EXPECT_EQ(readIni(), "[S]\nA=10\n[T]\nC=3\n");

    // Changes not committed are dropped with the session.
    {
        ProfileSession dropped(kFile);
        EXPECT_TRUE(WritePrivateProfileString("S", "A", "20", kFile));
    }
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(getInt("S", "A"), 10);

    // A refused name: a session that holds nothing and cannot commit.
    ProfileSession refused("../kelvane.ini");
    // A refused name gives an empty path, the same sign that profileFilePath() gives.
    EXPECT_EQ(refused.path(), "");
    EXPECT_FALSE(refused.commitChanges());
}

// What may stand in the settings file's place: it is read when it can be
// (never waiting on a pipe), and never written, nor what a link points to.
TEST_F(ProfileTest, OnlyARegularFileIsWritten) {
    // The target lies outside the configuration folder, so the count of entries there stays at one
    // for each case.
    const fs::path target = root_ / "target.ini";
    std::ofstream(target) << "[S]\nK=through the link\n";
    struct Case {
        const char* what;
        // Returns void because the pipe case uses ASSERT_EQ, which leaves the function by a plain
        // return.
        std::function<void(const fs::path&)> make;
        const char* read; // what S / K reads
    };
    const std::vector<Case> cases = {
        {"link to a regular file", [&](const fs::path& p) { fs::create_symlink(target, p); },
         "through the link"},
        {"dangling link", [&](const fs::path& p) { fs::create_symlink(root_ / "none", p); },
         "none"},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "none"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "none"},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "none"},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty folder. remove_all deletes a link itself and not what it
        // points to, so target.ini survives from case to case.
        fs::remove_all(iniPath().parent_path());
        fs::create_directories(iniPath().parent_path());
        c.make(iniPath());
        // symlink_status looks at the link itself without following it. Together with the link's
        // target, read next, this shows afterwards whether the link was swapped for a regular
        // file.
        const fs::file_type type = fs::symlink_status(iniPath()).type();
        const fs::path pointsTo = fs::is_symlink(iniPath()) ? fs::read_symlink(iniPath()) : "";
        EXPECT_EQ(getString("S", "K"), c.read) << c.what;
        EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", kFile)) << c.what;
        {
            ProfileSession session(kFile);
            // The result of this write is not checked, since it is the commit that must fail and
            // name the reason.
            WritePrivateProfileString("S", "Other", "new", kFile);
            std::string reason;
            EXPECT_FALSE(session.commitChanges(&reason)) << c.what;
            EXPECT_EQ(reason, "it is not a regular file") << c.what;
        }
        // For a regular file a commit with nothing to write succeeds. Here it fails even so, which
        // lets a caller learn that settings cannot be saved.
        EXPECT_FALSE(ProfileSession(kFile).commitChanges()) << c.what << ", nothing changed";
        EXPECT_EQ(fs::symlink_status(iniPath()).type(), type) << c.what;
        if (fs::is_symlink(iniPath())) {
            EXPECT_EQ(fs::read_symlink(iniPath()), pointsTo) << c.what;
        }
        if (fs::is_directory(iniPath())) {
            EXPECT_TRUE(fs::is_empty(iniPath())) << c.what;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(iniPath().parent_path()),
                                fs::directory_iterator()),
                  1)
            << c.what;
    }
    // Writing through the link would have changed this file, so its text is compared as well.
    std::ifstream in(target);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[S]\nK=through the link\n");
}

// More than 16 MB is not read: everything is at its default, and the file
// is never rewritten from a part of it.
TEST_F(ProfileTest, OversizedFileIsNeitherReadNorReplaced) {
    writeIni("[S]\nK=first\n");
    // 16u << 20 is 16777216 bytes, and one more is just over the limit. The added bytes read as
    // zeros and K=first still stands at the start, so the default returned next shows that no part
    // of the file is used.
    fs::resize_file(iniPath(), (16u << 20) + 1); // sparse: no time to write it
    EXPECT_EQ(getString("S", "K"), "none");
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", kFile));
    ProfileSession session(kFile);
    // The contents were not read, so there is no copy to change and the write is refused even
    // inside a session.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", kFile));
    std::string reason;
    EXPECT_FALSE(session.commitChanges(&reason));
    EXPECT_EQ(reason, "it is larger than 16 MB and was not read");
    EXPECT_EQ(fs::file_size(iniPath()), (16u << 20) + 1);
}

TEST_F(ProfileTest, UnreadableOrReadOnlyFileIsNeverReplaced) {
    writeIni("[S]\nK=secret\n");
    fs::permissions(iniPath(), fs::perms::none);
    // A superuser can open the file in spite of its permissions, and then the checks below would
    // mean nothing. The permissions are put back before the test is skipped.
    if (std::ifstream(iniPath()).good()) {
        fs::permissions(iniPath(), fs::perms::owner_read | fs::perms::owner_write);
        GTEST_SKIP() << "file permissions do not bind this user";
    }
    EXPECT_EQ(getString("S", "K"), "none");
    // The old contents are unknown here. Writing anyway would leave a file with Other alone and
    // lose K.
    EXPECT_FALSE(WritePrivateProfileString("S", "Other", "v", kFile));
    {
        ProfileSession session(kFile);
        EXPECT_FALSE(WritePrivateProfileString("S", "Other", "v", kFile));
        std::string reason;
        EXPECT_FALSE(session.commitChanges(&reason));
        EXPECT_EQ(reason, "permission was denied");
    }
    fs::permissions(iniPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readIni(), "[S]\nK=secret\n");

    // Read-only: read, but not replaced, though its folder would allow it.
    fs::permissions(iniPath(), fs::perms::owner_read);
    {
        ProfileSession session(kFile);
        EXPECT_EQ(getString("S", "K"), "secret");
        // The file could be read, so the copy takes the change; only the commit is refused. In the
        // unreadable case above the write itself already failed.
        EXPECT_TRUE(WritePrivateProfileString("S", "K", "v", kFile));
        std::string reason;
        EXPECT_FALSE(session.commitChanges(&reason));
        EXPECT_EQ(reason, "permission was denied");
    }
    fs::permissions(iniPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readIni(), "[S]\nK=secret\n");
}

// Files made of random pieces of the syntax: a write changes the key it names
// and nothing else that can be read.
TEST_F(ProfileTest, WritesOnGarbageFilesChangeOnlyTheirKey) {
    // Sixteen pieces, matching the random() % 16 below; adding or removing one means changing that
    // number too.
    const char* const pieces[] = {"[", "]", "=",  ";",   "\n",  "\r", " ",  "a",
                                  "b", "A", "ab", "[a]", "[b]", "a=", "b=", "\xff"};
    // These serve as both section and key names, which makes 36 lookups per pass. "[a" and "" are
    // names a write would refuse, but a read may still ask for them.
    const char* const names[] = {"a", "b", "ab", "A", "[a", ""};
    // The fixed seed gives the same 300 files on each run, so a round number in a failure message
    // is enough to find the file again.
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Between 0 and 39 pieces, so an empty file can occur too.
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            text += random() % 17 == 0 ? std::string(1, '\0') : pieces[random() % 16];
        writeIni(text);
        // Holds the 36 values in the order of the two loops, section first and then key. The
        // second pass walks the same order, with probe as its index.
        std::vector<std::string> before;
        for (const char* section : names)
            for (const char* key : names)
                before.push_back(getString(section, key));

        ASSERT_TRUE(WritePrivateProfileString("a", "b", "value", kFile)) << round;
        EXPECT_EQ(getString("A", "B"), "value") << round;
        std::size_t probe = 0;
        for (const char* section : names)
            for (const char* key : names) {
                // Names compare without case, so section A is the section written to. Of the key
                // names just "b" matches the written key, because "B" is not in the list.
                const bool written = std::string(section) == "a" || std::string(section) == "A";
                const bool sameKey = std::string(key) == "b";
                if (!(written && sameKey)) {
                    EXPECT_EQ(getString(section, key), before[probe])
                        << "round " << round << ": " << section << " / " << key;
                }
                // Counted for the skipped pair as well; otherwise the later lookups would be
                // compared with the wrong old values.
                ++probe;
            }
        ASSERT_TRUE(WritePrivateProfileString("a", "b", nullptr, kFile)) << round;
        // Random text may hold the key several times, so "none" here also shows that the removal
        // took out every copy.
        EXPECT_EQ(getString("a", "b"), "none") << round;
    }
}

TEST_F(ProfileTest, UnwritableFolderFailsCleanly) {
    // A plain file where the folder should be: the write cannot create it.
    std::ofstream(root_ / "kelvane") << "not a folder";
    // The plain file takes the name of the folder, so the folder cannot be made. The write reports
    // failure, and reading falls back to the default as with a missing file.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", kFile));
    EXPECT_EQ(getString("S", "K"), "none");
}

} // namespace
