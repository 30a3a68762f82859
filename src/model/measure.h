#pragma once

// Distances, angles and dihedral angles between atoms, and the range a value
// sweeps while the atoms move along a vibration.

#include <cstddef>
#include <string>
#include <vector>

#include "model/geometry.h"

// What points make: two a distance (angstrom), three the angle at the
// second (degrees, 0 to 180), four the dihedral about the second and third
// (degrees, -180 to 180, positive clockwise looking from the second to the
// third). Another count, or points that leave the value undefined (two at
// one place), gives not-a-number.
double measureValue(const std::vector<TPoint>& points);

// The smallest and largest value over the cycle p = rest + s d for every s
// from -amplitude to amplitude, with d the points' displacements; each
// found to better than a thousandth of the value's unit.
struct MeasureRange {
    double low;
    double high;
};
MeasureRange measureOverCycle(const std::vector<TPoint>& rest,
                              const std::vector<TPoint>& displacement, double amplitude);

// The value as shown: "1.234 Å" (3 decimals), "104.50°" or "-60.00°" (2
// decimals), for two, three or four points; empty for another count.
std::string measureText(std::size_t points, double value);
