// The program's own path on any bytes. The first byte picks the input type (its value modulo 3)
// and, in its higher bits, plot flags to turn off and chemistry settings; the rest is the
// file. File Open reads it by path and finds the bonds (checked against the all-pairs loop for
// small molecules); the pane paints it into a memory surface; the normal modes are read from
// the same file; one animation step is painted and the release must put every atom back where
// it was.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/kelvane.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
// Molecules up to this size get their bonds compared with the all-pairs loop.
constexpr int kComparedAtoms = 300;
// What File Open says once when the bond search stopped at its bound.
constexpr const char* kCrowdedText = "The atoms lie too close together for all bonds to be shown";

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Qt, a private configuration folder, the program's resources and one main window whose
// window element is never created: its commands and its pane run as they do on screen.
struct Program {
    Program() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Check(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        static int argc = 1;
        static char name[] = "fuzz_pipeline";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        RegisterProgramResources();
        window = new MWindow(nullptr, "Kelvane");
        file = QFile::encodeName(config.filePath("input")).toStdString();
        std::error_code error;
        start = std::filesystem::current_path(error);
        SetMessageBoxHook([this](const MessageBoxCall& call) {
            if (call.caption == "Kelvane" && call.text == kCrowdedText)
                ++crowdedMessages;
            return IDOK;
        });
        SetFileDialogHook([this](const std::string&, const std::string&, std::string& chosen) {
            chosen = file;
            return true;
        });
    }

    QTemporaryDir config;
    QApplication* app = nullptr;
    MWindow* window = nullptr;
    std::string file;
    int crowdedMessages = 0;
    // File Open makes the file's folder the current one; every input goes back to the start's,
    // where the inputs named on the command line and the fuzzer's findings are.
    std::filesystem::path start;
};

// Kept for the whole run: Qt and the window outlive every input.
Program& TheProgram() {
    static Program* program = new Program;
    return *program;
}

void CheckBonds(const TMolecule& m) {
    const int n = m.nAtoms;
    Check(m.nBonds >= 0 && static_cast<size_t>(m.nBonds) == m.Bonds.size());
    Check(m.Bonds.size() <= 8 * static_cast<size_t>(n));
    for (size_t k = 0; k < m.Bonds.size(); ++k) {
        const TBond& b = m.Bonds[k];
        Check(b.Atom1 >= 0 && b.Atom1 < b.Atom2 && b.Atom2 < n);
        if (k > 0) {
            const TBond& a = m.Bonds[k - 1];
            Check(a.Atom1 < b.Atom1 || (a.Atom1 == b.Atom1 && a.Atom2 < b.Atom2));
        }
    }
    if (n > kComparedAtoms)
        return;
    TMolecule reference = m;
    reference.generateBondsAllPairs();
    Check(reference.Bonds.size() == m.Bonds.size());
    Check(reference.bondLimitReached() == m.bondLimitReached());
    for (size_t k = 0; k < m.Bonds.size(); ++k)
        Check(reference.Bonds[k].Atom1 == m.Bonds[k].Atom1 &&
              reference.Bonds[k].Atom2 == m.Bonds[k].Atom2);
}

// The pane paints the whole of a memory surface.
void Paint(MWindow& window) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    HBITMAP kept = SelectObject(dc, bitmap);
    window.Plot[0]->UserPaint(dc, RECT{0, 0, kWidth, kHeight});
    SelectObject(dc, kept);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

// Fontconfig keeps its configuration, loaded at the first text drawn, until the process ends;
// the leak checker would otherwise report it at every run's end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Program& program = TheProgram();
    MWindow& window = *program.window;
    {
        std::ofstream out(program.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const ChemistryInfo defaults;
    (void)defaults;
    ChemistryInfo::BondFudge = 1.12f;
    window.PlotStyle = MPlotStyle();
    const int off = data[0] / 3;
    for (int i = 0; i < 4; ++i)
        if (off & (1 << i))
            window.PlotStyle.flag(i) = 0;
    // Settings the chemistry dialog accepts: its widest tolerance, and radii far apart.
    if (off & 16)
        ChemistryInfo::BondFudge = 10.0f;
    if (off & 32) {
        ChemistryInfo::ResetData(1, 0.01f, ChemistryInfo::VanDerWaalsRadius[1]);
        ChemistryInfo::ResetData(6, 10.0f, ChemistryInfo::VanDerWaalsRadius[6]);
    }
    window.FileParams.Type = static_cast<int16_t>(data[0] % 3);
    MainRotation = TMatrix(0, 0.5f);
    MainRotation *= TMatrix(2, 0.3f);

    program.crowdedMessages = 0;
    TMessage message;
    window.CMFileOpen(message);
    if (MoleculeLoaded) {
        Check(program.crowdedMessages == (MainMolecule.bondLimitReached() ? 1 : 0));
        Check(MainMolecule.nAtoms >= 0 &&
              MainMolecule.Atoms.size() == static_cast<size_t>(MainMolecule.nAtoms));
        CheckBonds(MainMolecule);
        window.Plot[0]->Frame.setWCS(0, 0, kWidth, kHeight);
        Paint(window);

        if (ReadFrequencies(InputGaussianOutput, Vibro, MainMolecule, program.file.c_str()) ==
                ReadSuccess &&
            Vibro.nModes > 0) {
            Vibro.CurrentMode = static_cast<int32_t>(size % static_cast<size_t>(Vibro.nModes));
            const std::vector<TAtom> rest = MainMolecule.Atoms;
            TMessage step(nullptr, WM_VIBRATE, 0x100, 0);
            window.IDVibrate(step);
            Paint(window);
            TMessage release(nullptr, WM_VIBRATE, 0, 0);
            window.IDVibrate(release);
            Check(MainMolecule.Atoms.size() == rest.size());
            for (size_t i = 0; i < rest.size(); ++i)
                Check(std::memcmp(&MainMolecule.Atoms[i], &rest[i], sizeof(TPoint)) == 0);
        }
    }
    MainMolecule.release();
    Vibro.release();
    MoleculeLoaded = 0;
    std::error_code error;
    std::filesystem::current_path(program.start, error);
    return 0;
}
