#pragma once

// kelvane --convert IN OUT: reads IN as File, Open and Vibration, Read do and writes OUT by
// its extension, with no window and no display.

#include <iosfwd>

// Reads IN (the type from its content; content of no known type as XYZ, the input type a
// fresh start has) and its modes where the type has them, and writes OUT:
// - ".xyz": the geometry (count, IN's file name as title, element symbols and angstrom);
// - ".molden": "[Molden Format]", "[Atoms] Angs" and, with modes, "[FREQ]", "[FR-COORD]",
//   "[FR-NORM-COORD]" and "[INT]" where intensities were read.
// OUT is written beside itself and renamed over it, so it is replaced whole or not at all.
// Returns 0 on success; otherwise 1 with the message the window would show on errors.
int convertFile(const char* in, const char* out, std::ostream& errors);
