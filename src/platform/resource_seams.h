#pragma once

// Test seam of the resource registry, for tests that start afresh. Tests reach it through
// platform/testhooks.h; resource.cpp defines it.

// ------------------------------------------------------------ resources

// Removes every registered resource.
void ClearResources();
