// The frames of a file of several structures: moving through them by the frame bar and the
// keys, playing them, and what the modes and the measurements do on each frame.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/kelvane.h"
#include "app/tools.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/menu.h"
#include "readers/readvibr.h"
#include "ui/framebar.h"

namespace {

// The pace of the frame timer: 50 frames a second at
// most, one frame a tick (ticks do not pile up behind a slow picture).
constexpr UINT kFramePeriodMs = 20;

} // namespace

void MWindow::takeFrames(TFrames frames) {
    playFrames(false);
    Frames = std::move(frames);
    CurrentFrame = std::clamp(Frames.Opening, 0, std::max(0, Frames.count() - 1));
    VibroFrame = -1;
    FrameShift = TPoint();
    showStatus(); // with what reading left out
    if (!FrameControls)
        return;
    std::vector<double> energies;
    for (int32_t k = 0; k < Frames.count(); ++k)
        energies.push_back(Frames.energy(k));
    FrameControls->setFrames(Frames.count(), energies);
    FrameControls->setCurrent(CurrentFrame);
}

bool MWindow::showFrame(int32_t k) {
    if (!MoleculeLoaded || k < 0 || k >= Frames.count() || Frames.atomCount(k) == 0)
        return false;
    if (!Frames.place(k, MainMolecule))
        return false;
    MainMolecule.Move(FrameShift);
    MainMolecule.PlaceBonds(ChemistryInfo::BondsFromFile != 0);
    // A running animation sees the molecule replaced and moves it no more; its release puts
    // the labels back.
    ++MoleculeReads;
    VibrationRest = nullptr;
    CurrentFrame = k;
    // A measurement stays on its atoms while the frame holds them all.
    if (std::any_of(Selection.begin(), Selection.end(),
                    [](int atom) { return atom >= MainMolecule.nAtoms; }))
        Selection.clear();
    hovered_ = -1;
    showModesOfFrame();
    if (FrameControls)
        FrameControls->setCurrent(k);
    showStatus();
    repaintPlots();
    return true;
}

void MWindow::CMFrame(TMessage& msg) {
    const int32_t last = Frames.count() - 1;
    int32_t k = CurrentFrame;
    switch (msg.WParam) {
    case CM_FIRSTFRAME:
        k = 0;
        break;
    case CM_PREVIOUSFRAME:
        k = CurrentFrame - 1;
        break;
    case CM_NEXTFRAME:
        k = CurrentFrame + 1;
        break;
    case CM_LASTFRAME:
        k = last;
        break;
    default:
        return;
    }
    k = std::clamp(k, 0, std::max(0, last));
    if (k != CurrentFrame)
        showFrame(k);
}

void MWindow::playFrames(bool play) {
    if (play && (Frames.count() < 2 || !MoleculeLoaded))
        play = false;
    if (play && !Playing) {
        if (CurrentFrame >= Frames.count() - 1)
            showFrame(0);
        Playing = SetTimer(HWindow, kFrameTimer, kFramePeriodMs, nullptr) != 0;
    } else if (!play && Playing) {
        KillTimer(HWindow, kFrameTimer);
        Playing = false;
    }
    if (FrameControls)
        FrameControls->setPlaying(Playing);
}

void MWindow::playNextFrame() {
    if (!Playing)
        return;
    if (!showFrame(CurrentFrame + 1) || CurrentFrame >= Frames.count() - 1)
        playFrames(false);
}

bool MWindow::modesOnShow() const {
    return VibroFrame < 0 || VibroFrame == CurrentFrame;
}

void MWindow::showModesOfFrame() {
    if (VibroFrame < 0 || Vibro.nModes == 0)
        return;
    const bool here = VibroFrame == CurrentFrame;
    if (Tools && Tools->ButtonCount != (here ? 4 : 3)) {
        Tools->ButtonCount = here ? 4 : 3;
        InvalidateRect(Tools->HWindow, nullptr, FALSE);
    }
    EnableMenuItem(GetMenu(HWindow), CM_SAVEANIMATION,
                   MF_BYCOMMAND | (here ? MF_ENABLED : MF_GRAYED));
}
