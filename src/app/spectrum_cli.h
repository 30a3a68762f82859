#pragma once

// kelvane --spectrum OUT FILE: reads FILE's modes as Vibration, Read does and writes their
// spectrum with no window.

#include <iosfwd>

#include "ui/spectrum.h"

// OUT by its extension: ".csv" the curve ("wavenumber,intensity", a row per whole
// wavenumber), ".png" the plot as the spectrum window draws it. Returns 0, or 1 with the
// message on errors. A mode list without intensities gives sticks of equal height and a note
// on errors, and 0.
int writeSpectrumFile(const char* out, const char* in, const SpectrumSettings& settings,
                      std::ostream& errors);
