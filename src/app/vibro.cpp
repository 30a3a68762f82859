// The Vibration menu's commands and the animation.

#include "app/kelvane.h"

void MWindow::CMReadVibration(TMessage&) {}

void MWindow::CMSelectVibration(TMessage&) {}

void MWindow::SelectVibration() {}

void MWindow::IDVibrate(TMessage&) {}
