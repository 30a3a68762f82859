// The commands that run the option dialogs: Options, Inputs / Plot /
// Chemistry and Vibration, Option. Each acts only when its dialog ends with
// OK; no dialog result saves anything.

#include "app/kelvane.h"
#include "app/vibphys.h"
#include "model/molecule.h"
#include "platform/msgbox.h"
#include "readers/readvibr.h"
#include "settings/option.h"
#include "settings/voption.h"

void MWindow::CMInputOptions(TMessage&) {
    if (GetApplication()->ExecDialog(new MInputOptionDialog(this, "INPUTOPTIONS", FileParams)) ==
        IDOK)
        repaintWindow();
}

void MWindow::CMPlotOptions(TMessage&) {
    if (GetApplication()->ExecDialog(new MColorOptionDialog(this, "COLOROPTIONS", PlotStyle)) ==
        IDOK) {
        repaintWindow();
        // The stereo angle may have changed.
        SetAngles();
    }
}

void MWindow::CMChemOptions(TMessage&) {
    if (GetApplication()->ExecDialog(new MChemistryOptionDialog(this, "CHEMISTRYOPTIONS")) == IDOK)
        repaintWindow();
}

void MWindow::CMVibroOptions(TMessage&) {
    auto* dialog = new MVibroOptionDialog(this, "VIBROOPTIONS", VibroStyle);
    dialog->Describe = [](const MVibroStyle& style) {
        return largestDisplacementText(style, Vibro, MainMolecule.nAtoms);
    };
    if (GetApplication()->ExecDialog(dialog) == IDOK) {
        showStatus(); // the largest displacement of the new amplitude
        repaintWindow();
    }
}
