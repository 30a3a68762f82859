// Settings-file functions: reading, writing, file names and atomic replacement.

#include "platform/profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A name without a folder; the functions put it into the configuration folder themselves and
// refuse names that contain a path.
const char* const kFile = "kelvane.ini";

// Every test gets its own empty configuration folder.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the six X characters.
        char pattern[] = "/tmp/kelvane-profile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The functions under test find their folder through this variable, so from here on they
        // work inside the new folder and never on the user's settings.
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    void TearDown() override {
        // The hook is global, and the one set by a test refers to local variables of that test, so
        // it must be gone before another test writes.
        SetProfileCommitHook(nullptr);
        fs::remove_all(root_);
    }

    fs::path iniPath() const { return root_ / "kelvane" / kFile; }

    // Writes past the functions under test, so a file can hold things they would never write.
    // Binary mode keeps carriage returns and zero bytes as given, and the stream is closed at the
    // end of the statement, before anything reads the file.
    void writeIni(const std::string& text) const {
        fs::create_directories(iniPath().parent_path());
        std::ofstream(iniPath(), std::ios::binary) << text;
    }

    // Gives the exact bytes of the file, or an empty string when there is none.
    std::string readIni() const {
        std::ifstream in(iniPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The default "none" tells a missing key from one that is present but empty. The result ends
    // at the first zero byte, since the buffer is turned into a string as C text.
    static std::string getString(const char* section, const char* key, const char* def = "none") {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, kFile);
        return buf;
    }

    // The function returns an unsigned number; the cast brings back negative values and the
    // negative default. No test file holds -99, so it marks a missing key.
    static int getInt(const char* section, const char* key, int def = -99) {
        return static_cast<int>(GetPrivateProfileInt(section, key, def, kFile));
    }

    fs::path root_;
};

TEST_F(ProfileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(getString("PLOT", "BondColor", "dflt"), "dflt");
    // A null default counts as an empty string.
    EXPECT_EQ(getString("PLOT", "BondColor", nullptr), "");
    EXPECT_EQ(getInt("PLOT", "BondColor", 7), 7);
    EXPECT_EQ(getInt("PLOT", "BondColor", -3), -3);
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
    // Both PLOT sections are searched as if they were one: Dup comes from the first section even
    // though the second has "third", while Late is found only in the second. The value of Nul is
    // ab, zero byte, cd in the file and reads as ab. Orphan cannot be reached even with an empty
    // section name.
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

TEST_F(ProfileTest, IntegerValues) {
    writeIni("[S]\n"
             "plain=42\nneg=-17\nplus=+7\nblank= -5\ntrail=12abc\nword=abc\nempty=\n"
             "sign=-\nbig=99999999999\nsmall=-99999999999\nmax=2147483647\nmin=-2147483648\n"
             "frac=3.9\nhex=0x10\n");
    struct Case {
        const char* key;
        int expected;
    };
    // Reading takes a sign and digits and stops at the first other character: 12abc gives 12, 3.9
    // gives 3 and 0x10 gives 0. A key that is present but has no digits gives 0, not the default;
    // only the missing key gives -99. Numbers too large for an int end at its nearest limit.
    const Case cases[] = {
        {"plain", 42},    {"neg", -17},     {"plus", 7}, {"blank", -5},    {"trail", 12},
        {"word", 0},      {"empty", 0},     {"sign", 0}, {"big", INT_MAX}, {"small", INT_MIN},
        {"max", INT_MAX}, {"min", INT_MIN}, {"frac", 3}, {"hex", 0},       {"missing", -99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getInt("S", c.key), c.expected) << c.key;
}

TEST_F(ProfileTest, StringBufferIsBoundedAndTerminated) {
    writeIni("[S]\nK=abcdef\n");
    char buf[8];
    struct Case {
        int size;
        int count;
        const char* text;
    };
    // The size includes the terminating zero: with 6, five characters fit and the result is 5;
    // with 7, all six letters of abcdef fit. With 1, only the terminator is written.
    const Case cases[] = {
        {8, 6, "abcdef"}, {7, 6, "abcdef"}, {6, 5, "abcde"}, {2, 1, "a"}, {1, 0, ""}};
    for (const Case& c : cases) {
        // Fills the buffer with a known letter so that a write beyond the given size can be seen.
        std::fill(std::begin(buf), std::end(buf), 'x');
        EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, c.size, kFile), c.count) << c.size;
        EXPECT_STREQ(buf, c.text);
        for (int i = c.size; i < 8; ++i)
            EXPECT_EQ(buf[i], 'x') << "wrote past size " << c.size;
    }
    // The default is bounded the same way.
    EXPECT_EQ(GetPrivateProfileString("S", "none", "0123456789", buf, 4, kFile), 3);
    EXPECT_STREQ(buf, "012");
    // With size 0 there is no room even for the terminator, so the buffer must stay untouched. A
    // null buffer likewise gives 0, whatever the size says.
    buf[0] = 'x';
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, 0, kFile), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", nullptr, 8, kFile), 0);
}

TEST_F(ProfileTest, WritesCreateReplaceAndRemove) {
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondColor", "1", kFile));
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondWidth", "6", kFile));
    EXPECT_TRUE(WritePrivateProfileString("FILE", "Type", "XYZ", kFile));
    // New keys go to the end of their section and a new section to the end of the file, with no
    // blank lines added.
    EXPECT_EQ(readIni(), "[PLOT]\nBondColor=1\nBondWidth=6\n[FILE]\nType=XYZ\n");

    // The names match without regard to case, and the line keeps the spelling it had in the file.
    EXPECT_TRUE(WritePrivateProfileString("plot", "BONDCOLOR", "3", kFile)); // keeps spelling
    EXPECT_TRUE(WritePrivateProfileString("file", "Directory", "/tmp", kFile));
    // An empty value keeps the key with nothing after the equals sign; only a null value, used
    // below, removes the line.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondWidth", "", kFile));
    EXPECT_EQ(readIni(), "[PLOT]\nBondColor=3\nBondWidth=\n[FILE]\nType=XYZ\nDirectory=/tmp\n");
    EXPECT_EQ(getString("PLOT", "BondWidth"), "");

    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondWidth", nullptr, kFile));
    EXPECT_EQ(getString("PLOT", "BondWidth"), "none");
    // Removing a key or section that is not there counts as success and leaves the file as it was.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "NoSuchKey", nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileString("NOSECTION", nullptr, nullptr, kFile));
    EXPECT_EQ(readIni(), "[PLOT]\nBondColor=3\n[FILE]\nType=XYZ\nDirectory=/tmp\n");

    // A null key stands for the whole section; its name is matched without regard to case here as
    // well.
    EXPECT_TRUE(WritePrivateProfileString("Plot", nullptr, nullptr, kFile));
    EXPECT_EQ(readIni(), "[FILE]\nType=XYZ\nDirectory=/tmp\n");
}

TEST_F(ProfileTest, RemovingFromAMissingFileCreatesNothing) {
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondColor", nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileString("PLOT", nullptr, nullptr, kFile));
    EXPECT_FALSE(fs::exists(iniPath()));
}

// The file mixes comments, junk, duplicates and a second PLOT section, so that a rewrite which
// parses and prints again would lose some of them.
TEST_F(ProfileTest, RewriteKeepsLinesItDoesNotKnow) {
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
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "BondColor", "5", kFile));
    EXPECT_TRUE(WritePrivateProfileString("PLOT", "New", "n", kFile));
    EXPECT_TRUE(WritePrivateProfileString("Other", "Y", "2", kFile));
    // The changed line loses the blanks around its name and value, and the carriage return of the
    // first line is gone. New lands after Dup=b but before the blank line, so the gap between the
    // sections stays where it was, and it goes into the first PLOT section, not the second.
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
    EXPECT_EQ(getString("PLOT", "Dup"), "none");
    // Removing a section removes every section of that name with its lines.
    EXPECT_TRUE(WritePrivateProfileString("PLOT", nullptr, nullptr, kFile));
    // The comment and junk inside PLOT go with the section, while the lines ahead of the first
    // header belong to no section and stay.
    EXPECT_EQ(readIni(), "; settings\nOrphan=1\n[Other]\nX=1\nY=2\n");
}

TEST_F(ProfileTest, RefusesNamesAndValuesItCannotStore) {
    writeIni("[S]\nK=old\n");
    const std::string before = readIni();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would read back as something else: the key K=1 would become key K, ;K a
    // comment, [K the start of a header, and a line break in a value could open a new section X.
    const Case cases[] = {
        {nullptr, "K", "v"},  {"", "K", "v"},   {"  ", "K", "v"},   {"S]", "K", "v"},
        {"S\n", "K", "v"},    {"S", "", "v"},   {"S", "K=1", "v"},  {"S", "K\n", "v"},
        {"S", "[K", "v"},     {"S", ";K", "v"}, {"S", "K", "a\nb"}, {"S", "K", "a\rb"},
        {"S", "K", "v\n[X]"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, kFile))
            << (c.section ? c.section : "null") << " / " << c.key << " / " << c.value;
        // Compared after every case, so the report names the one that touched the file.
        EXPECT_EQ(readIni(), before);
    }
}

TEST_F(ProfileTest, OnlyABareFileNameIsAccepted) {
    // The names a..b and dir\file.ini would not leave the folder on this platform, but are refused
    // as well.
    const char* const names[] = {
        "../kelvane.ini", "sub/kelvane.ini", "/tmp/kelvane.ini", "..", ".", "",
        "a..b",           "dir\\file.ini"};
    // A file the refused names might otherwise reach.
    fs::create_directories(root_ / "kelvane" / "sub");
    // This is the file that ../kelvane.ini would reach from the configuration folder. The folder
    // sub exists too, so a refusal cannot come merely from a path that leads nowhere.
    std::ofstream(root_ / "kelvane.ini") << "[S]\nK=outside\n";
    for (const char* name : names) {
        // Prefilled, so the check for the default proves that a refused name still fills the
        // buffer; the result 4 is the length of dflt.
        char buf[32] = "unchanged";
        EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", buf, sizeof buf, name), 4) << name;
        EXPECT_STREQ(buf, "dflt");
        EXPECT_EQ(GetPrivateProfileInt("S", "K", 5, name), 5u) << name;
        EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", name)) << name;
        // An empty path is the answer for a name that is not accepted.
        EXPECT_EQ(ProfileFilePath(name), "") << name;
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
    EXPECT_EQ(ProfileFilePath(kFile), (root_ / "kelvane" / "kelvane.ini").string());
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "v", kFile));
    EXPECT_TRUE(fs::is_regular_file(iniPath()));

    // Without XDG_CONFIG_HOME, or with a relative one, the folder is ~/.config.
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    // Moves the home folder into the test folder first, so that the fallback to .config does not
    // write into the real one.
    setenv("HOME", root_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ProfileFilePath(kFile), (root_ / ".config" / "kelvane" / "kelvane.ini").string());
    // A relative folder would depend on where the program was started, so it is treated like a
    // missing one.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    EXPECT_EQ(ProfileFilePath(kFile), (root_ / ".config" / "kelvane" / "kelvane.ini").string());
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "home", kFile));
    EXPECT_TRUE(fs::is_regular_file(root_ / ".config" / "kelvane" / "kelvane.ini"));
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    // The second write went to the file under .config, so the first file still has v and not home.
    EXPECT_EQ(getString("S", "K"), "v");
}

TEST_F(ProfileTest, FailedWriteLeavesTheOldFileWhole) {
    writeIni("; keep me\n[S]\nK=old\n");
    const std::string before = readIni();
    std::string seen;
    // The hook is called with the path of the settings file before that file is replaced;
    // returning false makes the write fail at this last step.
    SetProfileCommitHook([&](const std::string& path) {
        seen = path;
        return false;
    });
    // Covers three kinds of change: a new value for a key, a new section and the removal of a
    // section.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", kFile));
    EXPECT_FALSE(WritePrivateProfileString("T", "K", "new", kFile));
    EXPECT_FALSE(WritePrivateProfileString("S", nullptr, nullptr, kFile));
    EXPECT_EQ(seen, iniPath().string());
    EXPECT_EQ(readIni(), before);
    EXPECT_EQ(getString("S", "K"), "old");
    // No temporary file is left beside it.
    std::vector<std::string> entries;
    // A write that was stopped must also clean up, so the folder may hold the settings file alone.
    for (const auto& entry : fs::directory_iterator(iniPath().parent_path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"kelvane.ini"});

    // A hook that lets the write through sees the file only once it is replaced.
    SetProfileCommitHook([&](const std::string&) { return readIni() == before; });
    // The hook returns true only if the file still has its old text at that moment, so success
    // proves both that the old file was whole until then and that the new one took its place.
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "new", kFile));
    EXPECT_EQ(getString("S", "K"), "new");
}

TEST_F(ProfileTest, UnreadableFileIsNeverReplaced) {
    writeIni("[S]\nK=secret\n");
    fs::permissions(iniPath(), fs::perms::none);
    // A user such as root can read the file despite its permissions, and then the case cannot be
    // produced. The permissions are restored before the test is skipped.
    if (std::ifstream(iniPath()).good()) {
        fs::permissions(iniPath(), fs::perms::owner_read | fs::perms::owner_write);
        GTEST_SKIP() << "file permissions do not bind this user";
    }
    EXPECT_EQ(getString("S", "K"), "none");
    // A rewrite has to keep the lines already in the file. When these cannot be read, writing
    // would lose K, so the write is refused.
    EXPECT_FALSE(WritePrivateProfileString("S", "Other", "v", kFile));
    // The permissions come back first, since readIni would otherwise see nothing.
    fs::permissions(iniPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readIni(), "[S]\nK=secret\n");
}

// Files made of random pieces of the syntax: a write changes the key it names
// and nothing else that can be read.
TEST_F(ProfileTest, WritesOnGarbageFilesChangeOnlyTheirKey) {
    // There are 16 pieces, and the index below is taken modulo 16; a change to the list needs the
    // same change there.
    const char* const pieces[] = {"[", "]", "=",  ";",   "\n",  "\r", " ",  "a",
                                  "b", "A", "ab", "[a]", "[b]", "a=", "b=", "\xff"};
    const char* const names[] = {"a", "b", "ab", "A", "[a", ""};
    // The fixed seed gives the same files in every run, so a round number in a failure message can
    // be reproduced.
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Between 0 and 39 pieces, so an empty file occurs as well.
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            text += random() % 17 == 0 ? std::string(1, '\0') : pieces[random() % 16];
        writeIni(text);
        // Holds the answers to all 36 pairs of names, in the order of the two loops; the
        // comparison below walks through them in the same order.
        std::vector<std::string> before;
        for (const char* section : names)
            for (const char* key : names)
                before.push_back(getString(section, key));

        ASSERT_TRUE(WritePrivateProfileString("a", "b", "value", kFile)) << round;
        // Reads with the other case, so the value must be found whatever spelling the random file
        // already had.
        EXPECT_EQ(getString("A", "B"), "value") << round;
        std::size_t probe = 0;
        for (const char* section : names)
            for (const char* key : names) {
                // Sections a and A are the same to the functions, so both are left out for key b.
                // The other 34 pairs must answer as before, including those with names that no
                // file can contain.
                const bool written = std::string(section) == "a" || std::string(section) == "A";
                const bool sameKey = std::string(key) == "b";
                if (!(written && sameKey)) {
                    EXPECT_EQ(getString(section, key), before[probe])
                        << "round " << round << ": " << section << " / " << key;
                }
                // Moves on for the skipped pairs too, or all later answers would be compared with
                // the wrong ones.
                ++probe;
            }
        ASSERT_TRUE(WritePrivateProfileString("a", "b", nullptr, kFile)) << round;
        // The random text may contain the key several times, so this also shows that no earlier
        // copy comes back once the written one is removed.
        EXPECT_EQ(getString("a", "b"), "none") << round;
    }
}

TEST_F(ProfileTest, UnwritableFolderFailsCleanly) {
    // A plain file where the folder should be: the write cannot create it.
    std::ofstream(root_ / "kelvane") << "not a folder";
    // The failure must come back as a plain false, and reading in the same state gives the
    // default.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", kFile));
    EXPECT_EQ(getString("S", "K"), "none");
}

} // namespace
