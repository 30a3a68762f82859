#pragma once

#include "scene/shape.h"

// Sorts the list far to near (largest depth first) by relinking its shapes and returns the new
// head. Shapes of equal depth come out in any order; shapes whose depth is not a number come
// first. Returns null for an empty list, and null with the list untouched when no memory is
// left for the sort.
TShape* sort_list(TShape* head);
