// The Options menu's dialog commands.

#include "app/kelvane.h"

void MWindow::CMInputOptions(TMessage&) {}

void MWindow::CMPlotOptions(TMessage&) {}

void MWindow::CMChemOptions(TMessage&) {}

void MWindow::CMVibroOptions(TMessage&) {}
