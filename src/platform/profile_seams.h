#pragma once

// Test seam of the settings file: a hook called before a written file replaces the old one.
// Tests reach it through platform/testhooks.h; profile.cpp defines it.

#include <functional>
#include <string>

// -------------------------------------------------------- settings file

// Called with the path after the new contents have been written to the
// temporary file and before it replaces the settings file. Returning false
// abandons the write, as a failure at that point would. An empty hook (the
// default) lets every write go through.
using ProfileCommitHook = std::function<bool(const std::string& path)>;
void SetProfileCommitHook(ProfileCommitHook hook);
