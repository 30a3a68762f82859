#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/shape.h"

// Sorts the list far to near (largest depth first) by relinking its shapes and returns the new
// head. Shapes of equal depth come out in any order; shapes whose depth is not a number come
// first. Returns null for an empty list, and null with the list untouched when no memory is
// left for the sort.
TShape* sort_list(TShape* head);

// A key whose ascending order is the drawing order of depths: far to near, not-a-number first.
uint32_t drawingKey(float depth);

// Sorts n entries, each a drawingKey in the high 32 bits and anything in the low 32, by key;
// entries of equal key keep their order. buffer holds n entries too; the result is in one of
// the two arrays, which is returned. Throws std::bad_alloc when memory runs out.
uint64_t* sortDrawingEntries(uint64_t* entries, uint64_t* buffer, size_t n);
