// The Vibration menu's commands and the animation.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/kelvane.h"
#include "app/picture.h"
#include "app/tools.h"
#include "app/vibphys.h"
#include "app/vibrodia.h"
#include "model/molecule.h"
#include "platform/filedlg.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "readers/readvibr.h"
#include "ui/spectrum_window.h"

namespace {

constexpr float kPi = 3.1415927f;
// WM_VIBRATE's word parameter: a step (high byte 1, left button) and the release.
constexpr WPARAM kVibrateStep = 256;
constexpr WPARAM kVibrateRelease = 0;

// The atoms that the arrays of the molecule really hold.
int atomCount(const TMolecule& molecule) {
    return molecule.nAtoms > 0
               ? static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(molecule.nAtoms),
                                                        molecule.Atoms.size()))
               : 0;
}

// Whether the molecule is still the one whose atoms were saved at the press:
// the same number of atoms with the same elements.
bool sameMolecule(const std::vector<TAtom>& rest, const TMolecule& molecule, int n) {
    if (rest.size() != static_cast<std::size_t>(n))
        return false;
    for (int i = 0; i < n; ++i)
        if (rest[static_cast<std::size_t>(i)].Element !=
            molecule.Atoms[static_cast<std::size_t>(i)].Element)
            return false;
    return true;
}

} // namespace

// Whether the current mode has a displacement vector for each of n atoms.
bool modeFits(const TVibration& v, int n) {
    const std::size_t modes = v.nModes > 0 ? static_cast<std::size_t>(v.nModes) : 0;
    return n > 0 && v.CurrentMode >= 0 && static_cast<std::size_t>(v.CurrentMode) < modes &&
           v.Displacement.size() == modes * static_cast<std::size_t>(n) &&
           v.ForceConstant.size() >= modes && v.Frequency.size() >= modes;
}

float modeStep(float amplitude, double phaseDegrees) {
    // Whole cycles taken off first: a phase of 360 k degrees places the atoms
    // exactly where 0 does, as the first frame of a loop after its last.
    const double phase = std::fmod(phaseDegrees, 360.0);
    return static_cast<float>(amplitude * std::sin(phase / 180.0 * kPi));
}

void placeAtoms(std::vector<TAtom>& atoms, const std::vector<TAtom>& rest, const TPoint* d, int n,
                float step) {
    for (int i = 0; i < n; ++i) {
        const std::size_t j = static_cast<std::size_t>(i);
        static_cast<TPoint&>(atoms[j]) = rest[j] + d[j] * step;
    }
}

void MWindow::CMReadVibration(TMessage&) {
    ReadReport report;
    // The modes belong to the frame the file computed them for, else to the frame shown.
    const int32_t frame =
        Frames.count() > 1 && Frames.ModesFrame >= 0 && Frames.ModesFrame < Frames.count()
            ? Frames.ModesFrame
            : CurrentFrame;
    TMolecule modesGeometry;
    const bool elsewhere = frame != CurrentFrame && Frames.place(frame, modesGeometry);
    if (elsewhere)
        modesGeometry.Move(FrameShift);
    const int result = ReadFrequencies(
        FileParams.Type, Vibro, elsewhere ? modesGeometry : MainMolecule, FileName.c_str(), report);
    // The reader points the modes at the molecule it was given: they are the molecule shown's.
    if (Vibro.Molecule == &modesGeometry)
        Vibro.Molecule = &MainMolecule;
    if (result != ReadSuccess) {
        const std::string text =
            "No vibrational information in the file\n" + FileName + "\n" + report.text();
        MessageBox(HWindow, text.c_str(), "Kelvane", MB_OK);
        showStatus();
        // A read that failed after it had begun has replaced the modes the window showed.
        if (Spectrum)
            Spectrum->modesChanged();
        // A read that failed after it had begun leaves no modes: the
        // animation button goes with them.
        if (Vibro.nModes == 0)
            VibroFrame = -1;
        if (Vibro.nModes == 0 && Tools && Tools->ButtonCount != 3) {
            Tools->ButtonCount = 3;
            InvalidateRect(Tools->HWindow, nullptr, FALSE);
        }
        return;
    }
    VibroFrame = elsewhere ? frame : CurrentFrame;
    if (Tools) {
        Tools->ButtonCount = 4;
        InvalidateRect(Tools->HWindow, nullptr, FALSE);
    }
    const HMENU menu = GetMenu(HWindow);
    EnableMenuItem(menu, CM_SELECTVIBRATION, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, CM_VIBROOPTIONS, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, CM_SAVEANIMATION, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, CM_SPECTRUM, MF_BYCOMMAND | MF_ENABLED);
    if (Spectrum)
        Spectrum->modesChanged();
    // Back to the modes' own frame, where they move.
    if (elsewhere)
        showFrame(frame);
    showStatus();
    SelectVibration();
}

void MWindow::CMSelectVibration(TMessage&) {
    SelectVibration();
}

void MWindow::SelectVibration() {
    if (GetApplication()->ExecDialog(new MVibroDialog(this, "SELECTMODE", Vibro)) == IDOK) {
        showStatus();
        repaintWindow();
        if (Spectrum)
            Spectrum->currentChanged(Vibro.CurrentMode);
    }
}

void MWindow::CMSpectrum(TMessage&) {
    if (!Spectrum) {
        SpectrumHost host;
        host.chooseMode = [this](int mode) {
            if (mode >= 0 && mode < Vibro.nModes)
                Vibro.CurrentMode = static_cast<int32_t>(mode);
            showStatus();
            repaintWindow();
        };
        // The steps a held animation button would post.
        host.animate = [this](bool step) {
            SendMessage(HWindow, WM_VIBRATE, step ? kVibrateStep : kVibrateRelease, 0);
        };
        host.chooseFile = [this](const std::string& pattern, bool save, std::string& path) {
            path = pattern;
            return GetApplication()->ExecDialog(
                       new TFileDialog(this, save ? SD_FILESAVE : SD_FILEOPEN, path)) == IDOK;
        };
        host.tell = [this](const std::string& text) {
            MessageBox(HWindow, text.c_str(), "Kelvane", MB_OK);
        };
        host.writeSvg = writeDrawingSvg;
        Spectrum = SpectrumView::create(HWindow, Vibro, std::move(host));
    }
    Spectrum->show();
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
    // All modes at once when the options ask for it, made at the press.
    static std::unique_ptr<ThermalMotion> Thermal;

    const int n = atomCount(MainMolecule);
    // On a frame other than the modes' own the atoms do not move.
    if (VibrationActive == 0 && !modesOnShow())
        return;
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
        Thermal.reset();
        if (VibroStyle.Thermal == 1)
            Thermal = std::make_unique<ThermalMotion>(VibroStyle, Vibro, n);
    }
    VibrationFrame = VibrationFrame + 1.0f;

    // A file read since the press replaced the molecule even when its
    // elements are the same.
    const bool same = RestReads == MoleculeReads && sameMolecule(RestPositions, MainMolecule, n);
    if (msg.WP.Hi == 0) {
        if (same)
            for (int i = 0; i < n; ++i)
                static_cast<TPoint&>(MainMolecule.Atoms[static_cast<std::size_t>(i)]) =
                    RestPositions[static_cast<std::size_t>(i)];
        PlotStyle.LabelAtoms = VibrationSavedLabels;
        VibrationActive = 0;
        std::vector<TAtom>().swap(RestPositions);
        VibrationRest = nullptr;
        Thermal.reset();
    } else if (!same) {
        // A molecule read during the press stays as read, for the rest of
        // the press too.
        std::vector<TAtom>().swap(RestPositions);
    } else if (Thermal && Thermal->modeCount() > 0) {
        std::vector<TPoint> rest(RestPositions.begin(), RestPositions.end());
        std::vector<TPoint> moved(rest.size());
        Thermal->place(rest.data(), moved.data(), VibrationFrame);
        for (int i = 0; i < n; ++i)
            static_cast<TPoint&>(MainMolecule.Atoms[static_cast<std::size_t>(i)]) =
                moved[static_cast<std::size_t>(i)];
    } else if (modeFits(Vibro, n)) {
        const std::size_t k = static_cast<std::size_t>(Vibro.CurrentMode);
        const float frequency = Vibro.Frequency[k];
        const float a = modeAmplitude(VibroStyle, Vibro.ForceConstant[k], frequency);
        const double step = phaseStep(VibroStyle, frequency, realFrequencySpan(Vibro), frequency);
        const float s = modeStep(a, step * VibrationFrame);
        placeAtoms(MainMolecule.Atoms, RestPositions,
                   &Vibro.Displacement[k * static_cast<std::size_t>(n)], n, s);
        // The measured value follows, with its range over the cycle.
        VibrationRest = &RestPositions;
        VibrationAmplitude = a;
    }
    showStatus();
    repaintPlots();
}
