// The commands that run the option dialogs: Options, Inputs / Plot /
// Chemistry and Vibration, Option. Each acts only when its dialog ends with
// OK; no dialog result saves anything.

#include "app/kelvane.h"
#include "platform/msgbox.h"
#include "settings/option.h"
#include "settings/voption.h"

void MWindow::CMInputOptions(TMessage&) {
    if (GetApplication()->ExecDialog(new MInputOptionDialog(this, "INPUTOPTIONS", FileParams)) ==
        IDOK)
        RepaintWindow();
}

void MWindow::CMPlotOptions(TMessage&) {
    if (GetApplication()->ExecDialog(new MColorOptionDialog(this, "COLOROPTIONS", PlotStyle)) ==
        IDOK) {
        RepaintWindow();
        // The stereo angle may have changed.
        SetAngles();
    }
}

void MWindow::CMChemOptions(TMessage&) {
    if (GetApplication()->ExecDialog(new MChemistryOptionDialog(this, "CHEMISTRYOPTIONS")) == IDOK)
        RepaintWindow();
}

void MWindow::CMVibroOptions(TMessage&) {
    if (GetApplication()->ExecDialog(new MVibroOptionDialog(this, "VIBROOPTIONS", VibroStyle)) ==
        IDOK)
        RepaintWindow();
}
