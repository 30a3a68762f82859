// The Vibration menu's commands and the animation.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/kelvane.h"
#include "app/tools.h"
#include "app/vibrodia.h"
#include "model/molecule.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "readers/readvibr.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kBoltzmann = 1.38066e-23f; // J/K
constexpr float kHbar = 1.05e-34f;         // J s
constexpr float kLight = 3.0e8f;           // m/s

// The atoms that the arrays of the molecule really hold.
int AtomCount(const TMolecule& molecule) {
    return molecule.nAtoms > 0
               ? static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(molecule.nAtoms),
                                                        molecule.Atoms.size()))
               : 0;
}

// Whether the molecule is still the one whose atoms were saved at the press:
// the same number of atoms with the same elements.
bool SameMolecule(const std::vector<TAtom>& rest, const TMolecule& molecule, int n) {
    if (rest.size() != static_cast<std::size_t>(n))
        return false;
    for (int i = 0; i < n; ++i)
        if (rest[static_cast<std::size_t>(i)].Element !=
            molecule.Atoms[static_cast<std::size_t>(i)].Element)
            return false;
    return true;
}

} // namespace

// The amplitude of mode k in angstrom. Mode 1 is the classical amplitude at
// the temperature, mode 2 the one of the quantum number; with the force
// constant in mDyne/A, 100 F is N/m, and 100 * 2 pi c nu is the angular
// frequency of nu in cm**-1. A force constant of 0 or below, or a frequency
// of 0 or a negative (imaginary) one, has no such amplitude: the plain
// Amplitude is used, as it is for any other Mode.
float ModeAmplitude(const MVibroStyle& style, float force, float frequency) {
    if (style.Mode != 1 && style.Mode != 2)
        return style.Amplitude;
    if (!(force > 0.0f) || !(frequency > 0.0f))
        return style.Amplitude;
    long double radicand;
    if (style.Mode == 1)
        radicand = static_cast<long double>(kBoltzmann) * 0.5L * style.Temperature / 100.0L / force;
    else
        radicand = static_cast<long double>(frequency) * kHbar * 100.0L * 2.0L * kPi * kLight *
                   (style.Quants + 0.5L) / 100.0L / force;
    if (!(radicand >= 0.0L))
        return style.Amplitude;
    const long double a = 1e10L * std::sqrt(static_cast<double>(radicand));
    if (!(a <= static_cast<long double>(FLT_MAX)))
        return style.Amplitude;
    return static_cast<float>(a);
}

bool ModeFits(const TVibration& v, int n) {
    const std::size_t modes = v.nModes > 0 ? static_cast<std::size_t>(v.nModes) : 0;
    return n > 0 && v.CurrentMode >= 0 && static_cast<std::size_t>(v.CurrentMode) < modes &&
           v.Displacement.size() == modes * static_cast<std::size_t>(n) &&
           v.ForceConstant.size() >= modes && v.Frequency.size() >= modes;
}

float ModeStep(float amplitude, double phaseDegrees) {
    // Whole cycles taken off first: a phase of 360 k degrees places the atoms
    // exactly where 0 does, as the first frame of a loop after its last.
    const double phase = std::fmod(phaseDegrees, 360.0);
    return static_cast<float>(amplitude * std::sin(phase / 180.0 * kPi));
}

void PlaceAtoms(std::vector<TAtom>& atoms, const std::vector<TAtom>& rest, const TPoint* d, int n,
                float step) {
    for (int i = 0; i < n; ++i) {
        const std::size_t j = static_cast<std::size_t>(i);
        static_cast<TPoint&>(atoms[j]) = rest[j] + d[j] * step;
    }
}

void MWindow::CMReadVibration(TMessage&) {
    ReadReport report;
    if (ReadFrequencies(FileParams.Type, Vibro, MainMolecule, FileName.c_str(), report) !=
        ReadSuccess) {
        const std::string text =
            "No vibrational information in the file\n" + FileName + "\n" + report.text();
        MessageBox(HWindow, text.c_str(), "Kelvane", MB_OK);
        // A read that failed after it had begun leaves no modes: the
        // animation button goes with them.
        if (Vibro.nModes == 0 && Tools && Tools->ButtonCount != 3) {
            Tools->ButtonCount = 3;
            InvalidateRect(Tools->HWindow, nullptr, FALSE);
        }
        return;
    }
    if (Tools) {
        Tools->ButtonCount = 4;
        InvalidateRect(Tools->HWindow, nullptr, FALSE);
    }
    const HMENU menu = GetMenu(HWindow);
    EnableMenuItem(menu, CM_SELECTVIBRATION, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, CM_VIBROOPTIONS, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, CM_SAVEANIMATION, MF_BYCOMMAND | MF_ENABLED);
    SelectVibration();
}

void MWindow::CMSelectVibration(TMessage&) {
    SelectVibration();
}

void MWindow::SelectVibration() {
    if (GetApplication()->ExecDialog(new MVibroDialog(this, "SELECTMODE", Vibro)) == IDOK)
        RepaintWindow();
}

// One message of a press of the animation button: the high byte of the word
// parameter is 1 for a step, 0 for the release. Each step places the atoms
// at their positions of the press plus the mode's vectors times
// A sin(Phase t); the release puts them back.
void MWindow::IDVibrate(TMessage& msg) {
    static int16_t VibrationActive = 0;
    static int16_t VibrationSavedLabels = 0;
    static float VibrationFrame = 0.0f;
    // The atoms as they were at the press. A read since then, or other
    // element numbers, tell that the molecule has been replaced: the
    // positions are then not used again.
    static std::vector<TAtom> RestPositions;
    static uint32_t RestReads = 0; // MoleculeReads at the press

    const int n = AtomCount(MainMolecule);
    if (VibrationActive == 0) {
        std::vector<TAtom> rest;
        try {
            rest.assign(MainMolecule.Atoms.begin(), MainMolecule.Atoms.begin() + n);
        } catch (const std::bad_alloc&) {
            return; // no animation starts
        }
        RestPositions.swap(rest);
        RestReads = MoleculeReads;
        VibrationActive = 1;
        VibrationSavedLabels = PlotStyle.LabelAtoms;
        PlotStyle.LabelAtoms = 0;
        VibrationFrame = 0.0f;
    }
    VibrationFrame = VibrationFrame + 1.0f;

    // A file read since the press replaced the molecule even when its
    // elements are the same.
    const bool same = RestReads == MoleculeReads && SameMolecule(RestPositions, MainMolecule, n);
    if (msg.WP.Hi == 0) {
        if (same)
            for (int i = 0; i < n; ++i)
                static_cast<TPoint&>(MainMolecule.Atoms[static_cast<std::size_t>(i)]) =
                    RestPositions[static_cast<std::size_t>(i)];
        PlotStyle.LabelAtoms = VibrationSavedLabels;
        VibrationActive = 0;
        std::vector<TAtom>().swap(RestPositions);
        VibrationRest = nullptr;
    } else if (!same) {
        // A molecule read during the press stays as read, for the rest of
        // the press too.
        std::vector<TAtom>().swap(RestPositions);
        VibrationRest = nullptr;
    } else if (ModeFits(Vibro, n)) {
        const std::size_t k = static_cast<std::size_t>(Vibro.CurrentMode);
        const float a = ModeAmplitude(VibroStyle, Vibro.ForceConstant[k], Vibro.Frequency[k]);
        const float s = ModeStep(a, static_cast<double>(VibroStyle.Phase) * VibrationFrame);
        PlaceAtoms(MainMolecule.Atoms, RestPositions,
                   &Vibro.Displacement[k * static_cast<std::size_t>(n)], n, s);
        // The measured value follows, with its range over the cycle.
        VibrationRest = &RestPositions;
        VibrationAmplitude = a;
    }
    ShowStatus();
    RepaintPlots();
}
