#pragma once

// kelvane --render OUT [options] FILE: a picture or movie of FILE written
// without a window, with the settings of kelvane.ini where no option is given.

#include <string>
#include <vector>

// Writes the picture or movie that a command line with --render asks for,
// with no window (Qt running headless). words are the command line's words
// before "--" without the program's name, files the words after it. The exit
// status: 0, or 1 with the message on standard error and nothing written.
int renderMain(const std::vector<std::string>& words, const std::vector<std::string>& files);

struct RenderOptions {
    std::string out;
    std::string file;
    int width = 1000;
    int height = 800;
    float rotate[3] = {0.0f, 0.0f, 0.0f}; // degrees about the view's x, y and z
    float zoom = 1.0f;
    bool stereo = false;
    int labels = -1;          // 1 on, 0 off, -1 as kelvane.ini has it
    int shaded = -1;          // --style: 1 shaded, 0 flat, -1 as kelvane.ini has it
    bool transparent = false; // --background transparent
    int mode = 0;             // 1-based; 0 the first
    int frames = 24;
    // 0 --amplitude, 1 --temperature, 2 --quantum, 3 --quantum-temperature; -1 as kelvane.ini
    // has it
    int motion = -1;
    float motionValue = 0.0f;
    int thermal = -1;     // --motion thermal 1, mode 0; -1 as kelvane.ini has it
    double seconds = 0.0; // --seconds: a thermal movie's length; 0 frames / 20
    int arrows = -1;      // --arrows on 1, off 0; -1 as kelvane.ini has it
};

// Reads the words (as renderMain gets them); false with the message when
// they ask for nothing that can be done.
bool parseRenderOptions(const std::vector<std::string>& words,
                        const std::vector<std::string>& files, RenderOptions& options,
                        std::string& message);

// Reads the file and writes the picture or movie; false with the message the
// window would show (nothing is written then).
bool renderFile(const RenderOptions& options, std::string& message);
