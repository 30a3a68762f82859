#pragma once

// What the settings tests share: an empty configuration folder of the test's own, the settings
// file in it, and the file that Save writes after a first start.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/testhooks.h"

namespace support {

// The settings file under the configuration folder that XDG_CONFIG_HOME names now.
inline std::string IniPath() {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    return std::string(home ? home : "") + "/kelvane/kelvane.ini";
}

// What Options, Save writes after a first start without a settings file, with the current
// directory as the folder of the file dialog.
inline std::string FirstStartSettingsText() {
    return "[PLOT]\n"
           "BondColor=1\n"
           "BondWidth=6\n"
           "SphereFactor=20\n"
           "Angle=100\n"
           "StereoAngle=300\n"
           "ShowAtoms=1\n"
           "ShowHydrogens=1\n"
           "ShowBonds=1\n"
           "LabelAtoms=1\n"
           "OrientOnOpen=1\n"
           "ShadedSpheres=0\n"
           "[FILE]\n"
           "Type=XYZ\n"
           "Directory=" +
           std::filesystem::current_path().string() +
           "\n"
           "[CHEMISTRY]\n"
           "BondFudge=112\n"
           "AtomRadii=\n"
           "BondsFromFile=1\n";
}

// Every test gets a new empty folder root_ (/tmp/kelvane-NAME-XXXXXX), removed after it;
// XDG_CONFIG_HOME names root_/configHome (root_ itself when configHome is empty). The settings
// file's commit hook is cleared after each test.
class ConfigFolderTest : public ::testing::Test {
protected:
    explicit ConfigFolderTest(std::string name, std::string configHome = "")
        : name_(std::move(name)), configHome_(std::move(configHome)) {}

    void SetUp() override {
        std::string pattern = "/tmp/kelvane-" + name_ + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    }
    void TearDown() override {
        SetProfileCommitHook(nullptr);
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path configHome() const {
        return configHome_.empty() ? root_ : root_ / configHome_;
    }
    std::filesystem::path iniPath() const { return configHome() / "kelvane" / "kelvane.ini"; }

    void writeIni(const std::string& text) const {
        std::filesystem::create_directories(iniPath().parent_path());
        std::ofstream(iniPath(), std::ios::binary) << text;
    }

    std::string readIni() const {
        std::ifstream in(iniPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path root_;

private:
    std::string name_;
    std::string configHome_;
};

} // namespace support
