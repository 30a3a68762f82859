#pragma once

// The dialogs of File, Save Picture and Vibration, Save Animation: the file,
// the size, and the picture's or the movie's options.

#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"

// What the user chose; the dialog starts with it and stores it on OK.
struct PictureChoice {
    std::string path;
    int width = 0;
    int height = 0;
    bool transparent = false; // picture
    int frames = 24;          // movie
    bool caption = false;     // movie
    bool thermal = false;     // movie of thermal motion: its seconds can be chosen
    double seconds = 0.0;     // thermal movie; 0: frames / 20
};

// "SAVEPICTURE" (movie false) or "SAVEANIMATION" (movie true). OK checks the
// file's type (.png for a picture, .gif or .mp4 for a movie) and the numbers
// (sizes 1 to 8192, frames 1 to 1000, a thermal movie's seconds above 0 to 600, empty for
// the window's pace) and says what is wrong in a box.
class MSavePictureDialog : public TDialog {
public:
    MSavePictureDialog(TWindowsObject* parent, PictureChoice& choice, bool movie);

    void SetupWindow() override;
    BOOL CanClose() override;

    static constexpr int kPathId = 101;
    static constexpr int kWidthId = 102;
    static constexpr int kHeightId = 103;
    static constexpr int kOptionId = 104; // transparent background, or caption
    static constexpr int kFramesId = 105;
    static constexpr int kSecondsId = 106;
    static constexpr int kNoteId = 107;
    // 107's text for a thermal movie.
    static constexpr const char* kThermalNote =
        "Thermal motion has no cycle: the movie does not loop seamlessly";

private:
    PictureChoice& choice_;
    bool movie_;
    TEdit* path_;
    TEdit* width_;
    TEdit* height_;
    TEdit* frames_ = nullptr;
    TEdit* seconds_ = nullptr;
    TStatic* note_ = nullptr;
    TCheckBox* option_;
};
