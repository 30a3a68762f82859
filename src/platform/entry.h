#pragma once

// The entries main() hands the command line to, besides WinMain.

#include <string>
#include <vector>

// Defined by the program: writes the picture or movie that a command line
// with --render asks for, with no window. words are the command line's words
// before "--" (the program's name and Qt's own options taken out), files the
// words after it. The exit status.
int RenderMain(const std::vector<std::string>& words, const std::vector<std::string>& files);
