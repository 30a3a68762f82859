// Settings records and kelvane.ini: defaults, stored forms, round trips and
// damaged files.

#include "settings/style.h"
#include "settings/util.h"

#include "model/chemistr.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/testhooks.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Everything the main window loads at start-up, loaded in the same order.
struct Settings {
    // The radii, bond factor and flags of ChemistryInfo have no member here because they are
    // static: two Settings in one test share them, while each has its own three records.
    MPlotStyle plot;
    MVibroStyle vibro;
    FileParameters file;

    // The order matters. The ChemistryInfo constructor fills the static tables first, and
    // ChemistryInfo::getFile() then lays the stored radii over them; the other way round, the
    // built-in values would wipe out what was loaded. FileParameters::getFile() can also change
    // the current directory of the process.
    void start() {
        ChemistryInfo info; // copies the built-in radii
        (void)info;
        const SettingsFile settings;
        plot.getFile();
        vibro.getFile();
        file.getFile();
        ChemistryInfo::getFile();
    }
    // Options, Save: 0 saved, 1 not (the message was shown).
    int save() {
        // Declared before the putFile() calls so that their changes go out together when Save()
        // runs; SaveIsOneWriteOrNone counts a single commit for all three. The vibro record is
        // left out on purpose: a save must not touch the [VIBRO] section.
        SettingsFile settings;
        plot.putFile();
        file.putFile();
        ChemistryInfo::putFile();
        return settings.Save(nullptr);
    }
};

// Fixture for the tests that go through kelvane.ini. Besides the folder handled by its base, it
// looks after two things that belong to the whole process and would leak from one test into the
// next: the current directory and the static chemistry tables.
class SettingsTest : public support::ConfigFolderTest {
protected:
    SettingsTest() : ConfigFolderTest("settings", "config") {}

    void SetUp() override {
        ConfigFolderTest::SetUp();
        // Remembered because loading a stored Directory key moves the whole process, and some
        // tests change the directory themselves.
        startDir_ = fs::current_path();
        restart();
    }
    // A fresh program: run-time tables hold 0 before the constructor runs.
    static void restart() {
        // Entries 0 to 103, the full size of the tables. BondsFromFile is not reset here, so a
        // test that changes it has to put it back itself.
        for (int n = 0; n < 104; ++n) {
            ChemistryInfo::CovalentRadius[n] = 0;
            ChemistryInfo::VanDerWaalsRadius[n] = 0;
            RadiusChanged[n] = 0;
        }
        ChemistryInfo::BondFudge = 0;
    }
    void TearDown() override {
        // Comes before the base TearDown so that the process no longer stands in a folder under
        // root_, where the directory tests leave it.
        fs::current_path(startDir_);
        ConfigFolderTest::TearDown();
    }

    // Reads one key back through the profile functions, not through the records under test. The
    // "<missing>" default lets a test tell an absent key from one stored with an empty value. The
    // buffer has to hold the longest value compared here, such as the radius list of 1346
    // characters.
    static std::string value(const char* section, const char* key) {
        char buf[4096];
        GetPrivateProfileString(section, key, "<missing>", buf, sizeof buf, "kelvane.ini");
        return buf;
    }

    fs::path startDir_;
};

TEST_F(SettingsTest, FirstStartWithoutAFileGivesEveryDefault) {
    Settings s;
    s.start();
    EXPECT_FLOAT_EQ(s.plot.SphereFactor, 0.2f);
    EXPECT_FLOAT_EQ(s.plot.BondWidth, 0.06f);
    EXPECT_EQ(s.plot.BondColor, 1);
    EXPECT_FLOAT_EQ(s.plot.Angle, 1.0f);
    EXPECT_FLOAT_EQ(s.plot.StereoAngle, 3.0f);
    // Covers the four flags that have a name in PlotFlagKeys, in the order flag() gives them out.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.plot.flag(i), 1) << PlotFlagKeys[i];
    EXPECT_EQ(s.vibro.Mode, 0);
    EXPECT_FLOAT_EQ(s.vibro.Amplitude, 1.0f);
    EXPECT_FLOAT_EQ(s.vibro.Temperature, 279.15f);
    EXPECT_FLOAT_EQ(s.vibro.Quants, 0.0f);
    EXPECT_FLOAT_EQ(s.vibro.Phase, 60.0f);
    EXPECT_EQ(s.file.Type, 0);
    EXPECT_FLOAT_EQ(ChemistryInfo::BondFudge, 1.12f);
    for (int n = 0; n < 104; ++n) {
        EXPECT_EQ(RadiusChanged[n], 0) << n;
        // Entry 0 is checked for its flag but not for its radii.
        if (n > 0) {
            EXPECT_EQ(ChemistryInfo::CovalentRadius[n], ChemistryInfo::kDefaultCovalentRadius[n]);
            EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[n],
                      ChemistryInfo::kDefaultVanDerWaalsRadius[n]);
        }
    }
    EXPECT_EQ(fs::current_path(), startDir_);
    EXPECT_FALSE(fs::exists(iniPath())) << "loading writes nothing";

    // A record built without loading holds the same defaults.
    const MPlotStyle plot;
    // Compared exactly, not with EXPECT_FLOAT_EQ: the default that comes out of a load must be the
    // very same float as the one a new record is built with.
    EXPECT_EQ(plot.SphereFactor, s.plot.SphereFactor);
    EXPECT_EQ(plot.BondWidth, s.plot.BondWidth);
    const MVibroStyle vibro;
    EXPECT_EQ(vibro.Temperature, s.vibro.Temperature);
    EXPECT_EQ(vibro.Phase, s.vibro.Phase);
}

TEST_F(SettingsTest, SaveAfterAFirstStartWritesTheStoredForms) {
    Settings s;
    s.start();
    s.save();
    // Compares the entire file, so a new key, a changed default or another key order has to be
    // matched in the shared expected text as well.
    EXPECT_EQ(readIni(), support::FirstStartSettingsText());
}

// Save reaches the disk in one replacement of the whole file, or not at all:
// a failure leaves the old file whole and is shown once.
TEST_F(SettingsTest, SaveIsOneWriteOrNone) {
    writeIni("; mine\n[PLOT]\nBondColor=4\n[FILE]\nType=PDB\n");
    Settings s;
    s.start();
    s.plot.BondColor = 5;
    s.file.Type = 2;
    ChemistryInfo::BondFudge = 1.5f;
    int writes = 0;
    // Returning true lets the commit go ahead, so this hook only counts; the new contents are read
    // from the disk below.
    SetProfileCommitHook([&](const std::string&) {
        ++writes;
        return true;
    });
    {
        // The inner block ends this recorder before the failing save makes its own, so the two
        // sets of calls stay apart.
        MessageBoxRecorder boxes;
        EXPECT_EQ(s.save(), 0);
        EXPECT_TRUE(boxes.calls.empty());
    }
    EXPECT_EQ(writes, 1);
    const std::string saved = readIni();
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // comment line stays first, BondColor is replaced in its place, and BondWidth, which the file
    // lacked, joins the same section as 6, its default of 0.06 in hundredths.
    EXPECT_EQ(saved.rfind("; mine\n[PLOT]\nBondColor=5\nBondWidth=6\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("[FILE]\nType=GaussianOutput\nDirectory="), std::string::npos);
    // BondFudge 1.5 is stored as 150. The radius list is empty because no element has its
    // RadiusChanged flag set.
    EXPECT_NE(saved.find("[CHEMISTRY]\nBondFudge=150\nAtomRadii=\n"), std::string::npos);

    // The disk is full when the new file is to take the old one's place.
    s.plot.BondColor = 6;
    ChemistryInfo::BondFudge = 2.0f;
    // Returning false makes the commit fail, and the errno set here is where the reason in the
    // message comes from.
    SetProfileCommitHook([&](const std::string&) {
        ++writes;
        errno = ENOSPC;
        return false;
    });
    MessageBoxRecorder boxes;
    EXPECT_EQ(s.save(), 1);
    // Removed before the ASSERT below, which would leave the test early on failure and keep a hook
    // that refers to the local counter.
    SetProfileCommitHook(nullptr);
    // One more call than before: the failed commit is not tried again.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(readIni(), saved);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].caption, "Kelvane");
    EXPECT_EQ(boxes.calls[0].text, "The settings could not be saved to " + iniPath().string() +
                                       " because there is no space left on the disk. The "
                                       "file is unchanged.");
    // Only the button type is compared, so an icon or another style bit does not matter.
    EXPECT_EQ(boxes.calls[0].style & MB_TYPEMASK, MB_OK);
    // Lists the folder to show that the failed save leaves no temporary file behind.
    std::vector<fs::path> folder;
    for (const auto& entry : fs::directory_iterator(iniPath().parent_path()))
        folder.push_back(entry.path());
    EXPECT_EQ(folder, std::vector<fs::path>{iniPath()}) << "nothing but kelvane.ini";
}

// A start with a 10 MB file finds the program's keys after all of it, and a
// Save keeps it whole.
TEST_F(SettingsTest, StartWithALargeFile) {
    // The key names come from the growing length of the text, starting with k8 after the eight
    // characters of the section line, so no key occurs twice.
    std::string padding = "[OTHER]\n";
    while (padding.size() < 10000000)
        padding += "k" + std::to_string(padding.size()) + "=a value of an ordinary length\n";
    writeIni(padding + "[PLOT]\nAngle=250\n[VIBRO]\nPhase=1000\n[CHEMISTRY]\nBondFudge=130\n");
    Settings s;
    s.start();
    EXPECT_EQ(s.plot.Angle, 2.5f);
    EXPECT_EQ(s.vibro.Phase, 10.0f);
    EXPECT_EQ(ChemistryInfo::BondFudge, 1.3f);
    // A real change, so the save has to replace a line that lies behind the padding: 250 becomes
    // 300.
    s.plot.Angle = 3.0f;
    ASSERT_EQ(s.save(), 0);
    // EXPECT_TRUE on the comparison keeps a failure from printing ten megabytes twice, as
    // EXPECT_EQ on the strings would.
    EXPECT_TRUE(readIni().compare(0, padding.size(), padding) == 0);
    EXPECT_EQ(value("PLOT", "Angle"), "300");
    EXPECT_EQ(value("VIBRO", "Phase"), "1000");
}

TEST_F(SettingsTest, ChangedSettingsSurviveSavesAndStarts) {
    {
        Settings s;
        s.start();
        // Equal to the default, to show that such a value makes the round trip as well as a
        // changed one.
        s.plot.BondWidth = 0.06f;
        s.plot.SphereFactor = 1.0f;
        s.plot.BondColor = 10;
        s.plot.Angle = 123.45f;
        s.plot.StereoAngle = 0.01f;
        s.plot.ShowHydrogens = 0;
        s.plot.LabelAtoms = 0;
        s.plot.OrientOnOpen = 0;
        s.plot.ShadedSpheres = 1;
        s.file.Type = 2;
        ChemistryInfo::BondFudge = 1.5f;
        ChemistryInfo::CovalentRadius[6] = 0.8f;
        ChemistryInfo::VanDerWaalsRadius[6] = 1.9f;
        // The flag decides whether an element goes into AtomRadii; changing the radii alone would
        // not store them. Element 6 with 0.8 and 1.9 becomes "6,80,190;".
        RadiusChanged[6] = 1;
        // The last element of the table, with a radius of zero: it must be stored as 0 and not be
        // taken for a missing value.
        ChemistryInfo::CovalentRadius[103] = 0.0f;
        ChemistryInfo::VanDerWaalsRadius[103] = 10.0f;
        RadiusChanged[103] = 1;
        s.save();
    }
    const std::string firstSave = readIni();
    EXPECT_EQ(value("PLOT", "Angle"), "12345");
    EXPECT_EQ(value("FILE", "Type"), "GaussianOutput");
    EXPECT_EQ(value("CHEMISTRY", "BondFudge"), "150");
    EXPECT_EQ(value("CHEMISTRY", "AtomRadii"), "6,80,190;103,0,1000;");

    // Several rounds, because a rounding error in the scaling could add up from one save to the
    // next. restart() clears the tables each time, so the radii checked below can only come from
    // this start.
    for (int run = 0; run < 3; ++run) {
        restart();
        Settings s;
        s.start();
        EXPECT_FLOAT_EQ(s.plot.BondWidth, 0.06f);
        EXPECT_FLOAT_EQ(s.plot.SphereFactor, 1.0f);
        EXPECT_EQ(s.plot.BondColor, 10);
        EXPECT_FLOAT_EQ(s.plot.Angle, 123.45f);
        EXPECT_FLOAT_EQ(s.plot.StereoAngle, 0.01f);
        EXPECT_EQ(s.plot.ShowAtoms, 1);
        EXPECT_EQ(s.plot.ShowHydrogens, 0);
        EXPECT_EQ(s.plot.ShowBonds, 1);
        EXPECT_EQ(s.plot.LabelAtoms, 0);
        EXPECT_EQ(s.plot.OrientOnOpen, 0);
        EXPECT_EQ(s.plot.ShadedSpheres, 1);
        EXPECT_EQ(s.file.Type, 2);
        EXPECT_FLOAT_EQ(ChemistryInfo::BondFudge, 1.5f);
        EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[6], 0.8f);
        EXPECT_FLOAT_EQ(ChemistryInfo::VanDerWaalsRadius[6], 1.9f);
        EXPECT_FLOAT_EQ(ChemistryInfo::VanDerWaalsRadius[103], 10.0f);
        EXPECT_EQ(RadiusChanged[6], 1);
        EXPECT_EQ(RadiusChanged[103], 1);
        // An element that was not changed stays unflagged and has its built-in radius, so the list
        // does not grow on the next save.
        EXPECT_EQ(RadiusChanged[8], 0);
        EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[8], 0.66f);
        // Saving without a change writes the same file again.
        s.save();
        EXPECT_EQ(readIni(), firstSave) << "run " << run;
    }
}

// A value read as n hundredths is written back as n, whatever n is.
TEST_F(SettingsTest, ScaledValuesAreWrittenBackUnchanged) {
    // From 2^24 hundredths on a float cannot hold every number read.
    const int stored[] = {
        0,       1,        6,        7,         20,         29,         57,
        99,      100,      112,      279,       1001,       12345,      18000,
        27915,   32767,    -1,       -6,        -32768,     100000,     1000000,
        8388607, -8388607, 16777217, 123456789, -987654321, 2147483647, -2147483647 - 1};
    // For 123456789 the value is 1234567.89, where floats lie 0.125 apart. The nearest is
    // 1234567.875, which times 100 gives 123456787.5, so the stored number cannot be worked out
    // from the float alone. The last entry of the table is written as a subtraction because
    // 2147483648 does not fit an int literal.
    for (int n : stored) {
        const std::string text = std::to_string(n);
        writeIni("[PLOT]\nBondWidth=" + text + "\nSphereFactor=" + text + "\nAngle=" + text +
                 "\nStereoAngle=" + text + "\n[CHEMISTRY]\nBondFudge=" + text + "\nAtomRadii=1," +
                 text + "," + text + ";\n");
        Settings s;
        s.start();
        // The division is done in double and rounded to float once. Dividing by 100.0f would first
        // round a large n to float and could give a different result.
        EXPECT_EQ(s.plot.BondWidth, static_cast<float>(n / 100.0)) << n;
        ASSERT_EQ(s.save(), 0);
        for (const char* key : {"BondWidth", "SphereFactor", "Angle", "StereoAngle"})
            EXPECT_EQ(value("PLOT", key), text) << key;
        EXPECT_EQ(value("CHEMISTRY", "BondFudge"), text);
        // A listed element is written back whatever its radii are, negative and huge ones
        // included.
        EXPECT_EQ(value("CHEMISTRY", "AtomRadii"), "1," + text + "," + text + ";");
    }
}

TEST_F(SettingsTest, VibrationSettingsAreReadButNeverWritten) {
    writeIni("[VIBRO]\nMode=2\nAmplitude=250\nTemperature=27915\nQuants=150\nPhase=1\n");
    Settings s;
    s.start();
    EXPECT_EQ(s.vibro.Mode, 2);
    EXPECT_EQ(s.vibro.modeValue(0), 2.5f);
    EXPECT_EQ(s.vibro.Temperature, static_cast<float>(279.15)); // the nearest float
    EXPECT_EQ(s.vibro.modeValue(1), s.vibro.Temperature);
    EXPECT_EQ(s.vibro.modeValue(2), 1.5f);
    EXPECT_EQ(s.vibro.Phase, 0.01f);
    // Changed in memory only; the file must still hold 1 after the save, as save() does not store
    // this record.
    s.vibro.Phase = 5;
    s.save();
    EXPECT_EQ(value("VIBRO", "Phase"), "1");

    // Mode indexes four amplitude sources (3 the quantum one at the temperature), Pace and
    // Thermal are flags: anything else keeps the value before.
    const struct {
        const char* text;
        int mode, flag;
    } modes[] = {{"0", 0, 0}, {"1", 1, 1},  {"2", 2, 1},     {"3", 3, 1},
                 {"4", 1, 1}, {"-1", 1, 1}, {"65537", 1, 1}, {"x", 0, 0}};
    for (const auto& c : modes) {
        writeIni(std::string("[VIBRO]\nMode=") + c.text + "\nPace=" + c.text +
                 "\nThermal=" + c.text + "\n");
        // Mode, Pace and Thermal start at 1 so that a kept value differs from the default 0. "4"
        // is a number out of range and leaves the 1, while "x" holds no number, counts as a
        // missing key and gives 0.
        MVibroStyle vibro;
        vibro.Mode = 1;
        vibro.Pace = 1;
        vibro.Thermal = 1;
        vibro.getFile();
        EXPECT_EQ(vibro.Mode, c.mode) << c.text;
        EXPECT_EQ(vibro.Pace, c.flag) << c.text;
        EXPECT_EQ(vibro.Thermal, c.flag) << c.text;
    }

    // The arrows: a flag, their length and width in hundredths, a colour of the palette.
    writeIni("[VIBRO]\nArrows=1\nArrowScale=350\nArrowWidth=8\nArrowColor=13\n");
    MVibroStyle arrows;
    arrows.getFile();
    EXPECT_EQ(arrows.Arrows, 1);
    EXPECT_FLOAT_EQ(arrows.ArrowScale, 3.5f);
    EXPECT_FLOAT_EQ(arrows.ArrowWidth, 0.08f);
    EXPECT_EQ(arrows.ArrowColor, 13);
    // Loads into the same record again: 2 is no flag and 104 is no palette colour, so both fields
    // keep the 1 and 13 of the load before.
    writeIni("[VIBRO]\nArrows=2\nArrowColor=104\n");
    arrows.getFile();
    EXPECT_EQ(arrows.Arrows, 1);
    EXPECT_EQ(arrows.ArrowColor, 13);
    writeIni("[VIBRO]\n");
    MVibroStyle none;
    none.getFile();
    EXPECT_EQ(none.Arrows, 0); // off unless asked for
    EXPECT_FLOAT_EQ(none.ArrowScale, 1.0f);
}

// BondColor and LabelAtoms both default to 1, so one expected column serves for both. Within 16
// bits any number is taken, even -3 for a flag; 32768 is the first one too large and gives the
// default.
TEST_F(SettingsTest, PlotIntegersKeepTheirDefaultWhenBeyondSixteenBits) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"0", 0},     {"5", 5},     {"-3", -3},    {"32767", 32767}, {"-32768", -32768},
                 {"32768", 1}, {"70000", 1}, {"-40000", 1}, {"", 1},          {"abc", 1}};
    for (const auto& c : cases) {
        writeIni(std::string("[PLOT]\nBondColor=") + c.text + "\nLabelAtoms=" + c.text + "\n");
        MPlotStyle plot;
        plot.getFile();
        EXPECT_EQ(plot.BondColor, c.expected) << c.text;
        EXPECT_EQ(plot.LabelAtoms, c.expected) << c.text;
    }
}

// A value that holds no number, or none an int can hold, reads as if the key
// were missing: bonds, rotation and atoms keep their defaults.
TEST_F(SettingsTest, ValuesWithoutANumberKeepTheDefaults) {
    const char* const damaged[] = {"nan", "inf", "-inf",        "=300",        "",   "-",
                                   "+",   "abc", "99999999999", "-2147483649", ".5", "infinity"};
    for (const char* text : damaged) {
        // Sets BondFudge to 0, so the 1.12 expected below has to come from this start and not from
        // the case before.
        restart();
        const std::string v = text;
        // With "=300" the line reads "BondColor==300": the value begins after the first equals
        // sign and so starts with no digit. 99999999999 and -2147483649 are numbers, but outside
        // the range of an int.
        writeIni("[PLOT]\nBondColor=" + v + "\nBondWidth=" + v + "\nSphereFactor=" + v +
                 "\nAngle=" + v + "\nStereoAngle=" + v + "\nShowAtoms=" + v +
                 "\n[VIBRO]\nMode=" + v + "\nAmplitude=" + v + "\nTemperature=" + v +
                 "\nQuants=" + v + "\nPhase=" + v + "\n[CHEMISTRY]\nBondFudge=" + v + "\n");
        Settings s;
        s.start();
        EXPECT_EQ(s.plot.BondColor, 1) << text;
        EXPECT_EQ(s.plot.BondWidth, 0.06f) << text;
        EXPECT_EQ(s.plot.SphereFactor, 0.2f) << text;
        EXPECT_EQ(s.plot.Angle, 1.0f) << text;
        EXPECT_EQ(s.plot.StereoAngle, 3.0f) << text;
        EXPECT_EQ(s.plot.ShowAtoms, 1) << text;
        EXPECT_EQ(s.vibro.Mode, 0) << text;
        EXPECT_EQ(s.vibro.Amplitude, 1.0f) << text;
        EXPECT_EQ(s.vibro.Temperature, 279.15f) << text;
        EXPECT_EQ(s.vibro.Quants, 0.0f) << text;
        EXPECT_EQ(s.vibro.Phase, 60.0f) << text;
        EXPECT_EQ(ChemistryInfo::BondFudge, 1.12f) << text;
        ASSERT_EQ(s.save(), 0);
        // The save replaces the damaged text with the default in its stored form, 0.06 as 6.
        EXPECT_EQ(value("PLOT", "BondWidth"), "6") << text;
        EXPECT_EQ(value("CHEMISTRY", "BondFudge"), "112") << text;
    }
}

TEST_F(SettingsTest, FileTypeIsMatchedByExactName) {
    // Lies beyond the valid indexes, so it cannot be mistaken for a type that was matched.
    const int kUnchanged = InputTypeCount + 2; // marks a Type that the load left alone
    const struct {
        const char* text;
        int type;
    } cases[] = {{"XYZ", 0},
                 {"PDB", 1},
                 {"GaussianOutput", 2},
                 {"pdb", kUnchanged},
                 {"xyz", kUnchanged},
                 {"", kUnchanged},
                 {"PDB2", kUnchanged},
                 {"Gaussian", kUnchanged},
                 {" PDB ", 1}, // blanks around values do not count
                 {"ORCAOutput", 3},
                 {"ORCAHessian", 4},
                 {"GaussianFchk", 5},
                 {"Molden", 6},
                 {"molden", kUnchanged},
                 {"QChemOutput", 7},
                 {"Psi4Output", 8},
                 {"GAMESSOutput", 9},
                 {"NWChemOutput", 10},
                 {"GamessOutput", kUnchanged},
                 {"3", kUnchanged}};
    for (const auto& c : cases) {
        writeIni(std::string("[FILE]\nType=") + c.text + "\n");
        FileParameters file;
        file.Type = kUnchanged;
        file.getFile();
        EXPECT_EQ(file.Type, c.type) << c.text;
    }
    // Without the key the default name applies.
    writeIni("[FILE]\n");
    // Starts at 2 so that the 0 must come from the load. A missing key thus gives XYZ, whereas an
    // empty or unknown name, as in the cases above, leaves Type alone.
    FileParameters file;
    file.Type = 2;
    file.getFile();
    EXPECT_EQ(file.Type, 0);
}

TEST_F(SettingsTest, DirectoryIsRestoredWhenItStillExists) {
    // A folder far deeper than the 79 characters the old form had room for.
    fs::path deep = root_;
    // Each name has 34 or 35 characters. Twelve of them with their separators come to 422, which
    // is more than the 400 checked below even without the path of root_.
    for (int i = 0; i < 12; ++i)
        deep /= "a-folder-with-a-rather-long-name-" + std::to_string(i);
    fs::create_directories(deep);
    fs::current_path(deep);
    Settings first;
    first.start();
    first.save();
    // Compared with current_path() and not with deep, as the system may report the folder under
    // another spelling, for instance with symbolic links resolved; canonical() below serves the
    // same end.
    EXPECT_EQ(value("FILE", "Directory"), fs::current_path().string());
    EXPECT_GT(value("FILE", "Directory").size(), 400u);

    // Moves away first, otherwise the second start would pass without having restored anything.
    fs::current_path(startDir_);
    Settings second;
    second.start();
    EXPECT_EQ(fs::current_path(), fs::canonical(deep));

    // A stored folder that is gone, or no key at all, leaves the directory alone.
    fs::current_path(startDir_);
    writeIni("[FILE]\nDirectory=" + (root_ / "gone").string() + "\n");
    Settings third;
    third.start();
    EXPECT_EQ(fs::current_path(), startDir_);
    writeIni("[FILE]\nType=PDB\n");
    Settings fourth;
    fourth.start();
    EXPECT_EQ(fs::current_path(), startDir_);
}

// A current directory that cannot be had at save time (it was removed) is
// written with no value, which removes the key saved before.
TEST_F(SettingsTest, LostCurrentDirectoryRemovesTheKey) {
    const fs::path doomed = root_ / "doomed";
    fs::create_directories(doomed);
    fs::current_path(doomed);
    Settings s;
    s.start();
    s.save();
    ASSERT_EQ(value("FILE", "Directory"), doomed.string());
    // Removes the folder the process stands in, which POSIX systems permit; from then on the
    // current directory has no path to store.
    fs::remove(doomed);
    s.save();
    EXPECT_EQ(value("FILE", "Directory"), "<missing>");
    // The lost directory costs only its own key; the rest of the section is still saved.
    EXPECT_EQ(value("FILE", "Type"), "XYZ");
}

// An entry is the element number, the covalent radius and the van der Waals radius, the radii in
// hundredths, closed by a semicolon. An entry that does not fit this form is dropped by itself and
// the entries after it still count: "6,80;8,66,140;" loads element 8 only. The save writes by
// element number, so an 8 read before a 6 comes out after it.
TEST_F(SettingsTest, AtomRadiiEntries) {
    struct Case {
        const char* list;
        std::vector<int> changed; // elements whose flag is set afterwards
        const char* saved;        // the list the next save writes
    };
    const Case cases[] = {
        {"6,80,190;", {6}, "6,80,190;"},
        {"8,66,140;6,77,185;", {6, 8}, "6,77,185;8,66,140;"},
        {"", {}, ""},
        {" 6, +80, 190 ;", {6}, "6,80,190;"},
        {"0,5,5;103,1,2;", {0, 103}, "0,5,5;103,1,2;"},
        {"6,80,190", {}, ""},                    // no semicolon: no entry
        {"6,80,190;7,70", {6}, "6,80,190;"},     // unfinished last entry
        {"104,1,1;6,80,190;", {6}, "6,80,190;"}, // element past the table
        {"-1,1,1;6,80,190;", {6}, "6,80,190;"},
        {"99999999999,1,1;", {}, ""},
        {"6,80;8,66,140;", {8}, "8,66,140;"}, // two values
        {"6,80,190,1;", {}, ""},              // four values
        {"6,8x,190;", {}, ""},
        {"6,,190;", {}, ""},
        {"C,80,190;", {}, ""},
        {";;6,80,190;;", {6}, "6,80,190;"},
        {"6,80,190;6,90,200;", {6}, "6,90,200;"}, // the later entry is the one in effect
        {"1,-25,-110;", {1}, "1,-25,-110;"},
    };
    for (const Case& c : cases) {
        // The flags are shared by the whole program; clearing them makes sure that the ones found
        // below were set by this list.
        restart();
        writeIni(std::string("[CHEMISTRY]\nAtomRadii=") + c.list + "\n");
        Settings s;
        s.start();
        // Collected in ascending order, so the expected lists must be sorted too, whatever order
        // the entries had in the file.
        std::vector<int> changed;
        for (int n = 0; n < 104; ++n)
            if (RadiusChanged[n])
                changed.push_back(n);
        EXPECT_EQ(changed, c.changed) << c.list;
        s.save();
        EXPECT_EQ(value("CHEMISTRY", "AtomRadii"), c.saved) << c.list;
    }
    // Elements the list does not name keep the built-in radii.
    restart();
    writeIni("[CHEMISTRY]\nAtomRadii=6,80,190;\n");
    Settings s;
    s.start();
    EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[6], 0.80f);
    EXPECT_FLOAT_EQ(ChemistryInfo::VanDerWaalsRadius[6], 1.90f);
    EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[7], 0.70f);
    EXPECT_FLOAT_EQ(ChemistryInfo::VanDerWaalsRadius[7], 1.54f);
}

// "BondsFromFile": on unless the file stores 0; saved as 0 or 1.
TEST_F(SettingsTest, BondsFromTheFileIsOnUnlessStoredOff) {
    const struct {
        const char* ini;
        std::int16_t loaded;
        const char* saved;
    } cases[] = {
        {"", 1, "1"},
        {"[CHEMISTRY]\nBondsFromFile=0\n", 0, "0"},
        {"[CHEMISTRY]\nBondsFromFile=1\n", 1, "1"},
        {"[CHEMISTRY]\nBondsFromFile=7\n", 1, "1"},
        {"[CHEMISTRY]\nBondsFromFile=off\n", 1, "1"},
    };
    for (const auto& c : cases) {
        restart();
        ChemistryInfo::BondsFromFile = c.loaded == 0 ? 1 : 0; // the load must set it
        writeIni(c.ini);
        Settings s;
        s.start();
        // Unlike Pace and Thermal, a number other than 0 or 1 does not keep the value before: 7
        // loads as 1, and the next save stores it as 1.
        EXPECT_EQ(ChemistryInfo::BondsFromFile, c.loaded) << c.ini;
        s.save();
        EXPECT_EQ(value("CHEMISTRY", "BondsFromFile"), c.saved) << c.ini;
    }
    // Put back by hand for the tests that follow, since restart() leaves this static alone.
    ChemistryInfo::BondsFromFile = 1;
}

TEST_F(SettingsTest, TheLongestRadiusListIsReadBackWhole) {
    for (int n = 0; n < 104; ++n) {
        ChemistryInfo::CovalentRadius[n] = 10.0f;
        ChemistryInfo::VanDerWaalsRadius[n] = 10.0f;
        RadiusChanged[n] = 1;
    }
    // Called without a SettingsFile around it: the list can be read back straight away.
    ChemistryInfo::putFile();
    const std::string list = value("CHEMISTRY", "AtomRadii");
    // An entry is the element number plus the 11 characters of ",1000,1000;". Ten numbers of one
    // digit give 120, ninety of two digits 1170 and four of three digits 56, together 1346. A
    // reading buffer shorter than this would cut off the last elements.
    EXPECT_EQ(list.size(), 1346u);
    EXPECT_EQ(list.substr(0, 24), "0,1000,1000;1,1000,1000;");

    restart();
    Settings s;
    s.start();
    for (int n = 0; n < 104; ++n) {
        EXPECT_EQ(RadiusChanged[n], 1) << n;
        EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[n], 10.0f) << n;
        EXPECT_FLOAT_EQ(ChemistryInfo::VanDerWaalsRadius[n], 10.0f) << n;
    }
    ChemistryInfo::putFile();
    EXPECT_EQ(value("CHEMISTRY", "AtomRadii"), list);
}

TEST_F(SettingsTest, DamagedFileStillLoadsWhatItCan) {
    // copy_file() does not create the target folder, so it has to exist first.
    fs::create_directories(iniPath().parent_path());
    fs::copy_file(fs::path(KELVANE_TEST_DATA) / "ini_damaged.ini", iniPath());
    Settings s;
    s.start();
    // For a repeated key the first line counts, the opposite of AtomRadii, where the later entry
    // for an element is the one in effect.
    EXPECT_EQ(s.plot.BondColor, 3); // the first of two
    EXPECT_FLOAT_EQ(s.plot.BondWidth, 0.12f);
    EXPECT_FLOAT_EQ(s.plot.SphereFactor, 0.35f);
    EXPECT_FLOAT_EQ(s.plot.Angle, 2.5f);
    EXPECT_FLOAT_EQ(s.plot.StereoAngle, 700.0f);
    EXPECT_EQ(s.plot.ShowAtoms, 0);
    EXPECT_EQ(s.plot.ShowHydrogens, 1); // beyond 16 bits
    EXPECT_EQ(s.plot.ShowBonds, 1);     // a line without a value
    EXPECT_EQ(s.plot.LabelAtoms, 0);
    // The file says 7, which is no valid mode, so the default stays. The save below leaves that 7
    // in the file because the section is not written.
    EXPECT_EQ(s.vibro.Mode, 0);
    EXPECT_FLOAT_EQ(s.vibro.Phase, 45.0f);
    EXPECT_EQ(s.file.Type, 0);
    EXPECT_EQ(fs::current_path(), startDir_);
    EXPECT_FLOAT_EQ(ChemistryInfo::BondFudge, 1.3f);
    EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[6], 0.80f);
    EXPECT_FLOAT_EQ(ChemistryInfo::VanDerWaalsRadius[1], 1.10f);
    EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[8], 0.66f);
    EXPECT_FLOAT_EQ(ChemistryInfo::CovalentRadius[7], 0.70f);

    // Saving keeps the lines it does not know.
    s.save();
    const std::string text = readIni();
    EXPECT_NE(text.find("garbage line without an equals sign\n"), std::string::npos);
    // The length is given because the text begins with a zero byte, at which a plain C string
    // would end and leave nothing to search for. Ten bytes cover the five odd ones and the start
    // of the words.
    EXPECT_NE(text.find(std::string("\x00\xff\xfe\x01\x7f binary junk", 10)), std::string::npos);
    EXPECT_NE(text.find("[VIBRO]\nMode=7\nPhase=4500\n"), std::string::npos);
    EXPECT_EQ(value("CHEMISTRY", "AtomRadii"), "1,25,110;6,80,190;");
    // A plot value that was refused on loading is replaced in the file by the default now in use.
    EXPECT_EQ(value("PLOT", "ShowHydrogens"), "1");
}

// Both tables are used by index: a position in FileTypeNames is the value of Type, and one in
// PlotFlagKeys is the argument of flag(). Moving a name would tie stored settings to another type
// or flag.
TEST(SettingsTables, NamesInOrder) {
    EXPECT_STREQ(PlotFlagKeys[0], "ShowAtoms");
    EXPECT_STREQ(PlotFlagKeys[1], "ShowHydrogens");
    EXPECT_STREQ(PlotFlagKeys[2], "ShowBonds");
    EXPECT_STREQ(PlotFlagKeys[3], "LabelAtoms");
    EXPECT_STREQ(FileTypeNames[0], "XYZ");
    EXPECT_STREQ(FileTypeNames[1], "PDB");
    EXPECT_STREQ(FileTypeNames[2], "GaussianOutput");
    EXPECT_STREQ(FileTypeNames[3], "ORCAOutput");
    EXPECT_STREQ(FileTypeNames[4], "ORCAHessian");
    EXPECT_STREQ(FileTypeNames[5], "GaussianFchk");
    EXPECT_STREQ(FileTypeNames[6], "Molden");
    EXPECT_STREQ(FileTypeNames[7], "QChemOutput");
    EXPECT_STREQ(FileTypeNames[8], "Psi4Output");
    EXPECT_STREQ(FileTypeNames[9], "GAMESSOutput");
    EXPECT_STREQ(FileTypeNames[10], "NWChemOutput");
    MPlotStyle plot;
    // Addresses are compared, not values: flag() and modeValue() must hand out the fields
    // themselves, so that a change made through them reaches the record.
    EXPECT_EQ(&plot.flag(0), &plot.ShowAtoms);
    EXPECT_EQ(&plot.flag(1), &plot.ShowHydrogens);
    EXPECT_EQ(&plot.flag(2), &plot.ShowBonds);
    EXPECT_EQ(&plot.flag(3), &plot.LabelAtoms);
    MVibroStyle vibro;
    EXPECT_EQ(&vibro.modeValue(0), &vibro.Amplitude);
    EXPECT_EQ(&vibro.modeValue(1), &vibro.Temperature);
    EXPECT_EQ(&vibro.modeValue(2), &vibro.Quants);
}

TEST_F(SettingsTest, IntegerAndTextKeys) {
    // No file exists yet, so the default passed in comes back.
    EXPECT_EQ(GetInt("PLOT", "BondColor", 7), 7);
    SaveInt("PLOT", "BondColor", -12);
    EXPECT_EQ(value("PLOT", "BondColor"), "-12");
    EXPECT_EQ(GetInt("PLOT", "BondColor", 7), -12);
    SaveStr("FILE", "Type", "PDB");
    EXPECT_EQ(value("FILE", "Type"), "PDB");
    // A null text removes the key, so the read below gets its own default and not an empty value.
    SaveStr("FILE", "Type", nullptr);
    EXPECT_EQ(value("FILE", "Type"), "<missing>");
}

} // namespace
