// The settings file on any bytes: the bytes are kelvane.ini; every record loads itself from it,
// every record that saves writes itself back, and a second load must give exactly the same
// values. Loading must also keep every value where the program can use it.
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "model/chemistr.h"
#include "platform/profile.h"
#include "settings/style.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// A private configuration folder for the whole run, and the folder the run started in, which a
// stored "Directory" must not leave behind.
struct Setup {
    Setup() {
        Check(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        path = profileFilePath("kelvane.ini");
        Check(!path.empty());
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        start = std::filesystem::current_path(error);
    }

    QTemporaryDir config;
    std::string path;
    std::filesystem::path start;
};

Setup& TheSetup() {
    static Setup* setup = new Setup;
    return *setup;
}

struct Snapshot {
    MPlotStyle plot;
    FileParameters file;
    float bondFudge = 0.0f;
    float covalent[ChemistryInfo::kTableSize] = {};
    float vanDerWaals[ChemistryInfo::kTableSize] = {};
    std::int16_t changed[ChemistryInfo::kTableSize] = {};
    std::filesystem::path directory;

    void load() {
        plot.getFile();
        file.getFile();
        ChemistryInfo::getFile();
        bondFudge = ChemistryInfo::BondFudge;
        for (int n = 0; n < ChemistryInfo::kTableSize; ++n) {
            covalent[n] = ChemistryInfo::CovalentRadius[n];
            vanDerWaals[n] = ChemistryInfo::VanDerWaalsRadius[n];
            changed[n] = RadiusChanged[n];
        }
        std::error_code error;
        directory = std::filesystem::current_path(error);
    }
};

void CheckSame(const Snapshot& a, const Snapshot& b) {
    Check(a.plot.BondColor == b.plot.BondColor);
    Check(a.plot.BondWidth == b.plot.BondWidth);
    Check(a.plot.SphereFactor == b.plot.SphereFactor);
    Check(a.plot.Angle == b.plot.Angle);
    Check(a.plot.StereoAngle == b.plot.StereoAngle);
    for (int i = 0; i < 4; ++i)
        Check(a.plot.flag(i) == b.plot.flag(i));
    Check(a.file.Type == b.file.Type);
    Check(a.bondFudge == b.bondFudge);
    for (int n = 0; n < ChemistryInfo::kTableSize; ++n) {
        Check(a.changed[n] == b.changed[n]);
        Check(a.covalent[n] == b.covalent[n]);
        Check(a.vanDerWaals[n] == b.vanDerWaals[n]);
    }
    Check(a.directory == b.directory);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& setup = TheSetup();
    {
        std::ofstream out(setup.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Check(static_cast<bool>(out));
    }
    const ChemistryInfo defaults;
    (void)defaults;
    ChemistryInfo::BondFudge = 1.12f;

    Snapshot first;
    first.load();
    Check(first.file.Type >= 0 && first.file.Type < 3);
    MVibroStyle vibro;
    vibro.getFile();
    Check(vibro.Mode >= 0 && vibro.Mode <= 3 && (vibro.Pace == 0 || vibro.Pace == 1) &&
          (vibro.Thermal == 0 || vibro.Thermal == 1));

    first.plot.putFile();
    first.file.putFile();
    ChemistryInfo::putFile();

    Snapshot second;
    second.load();
    CheckSame(first, second);

    std::error_code error;
    std::filesystem::current_path(setup.start, error);
    return 0;
}
