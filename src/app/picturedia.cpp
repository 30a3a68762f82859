// File, Save Picture and Vibration, Save Animation: their dialog and commands.

#include "app/picturedia.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/animation.h"
#include "app/kelvane.h"
#include "app/movie.h"
#include "app/picture.h"
#include "model/molecule.h"
#include "platform/msgbox.h"
#include "readers/readvibr.h"
#include "settings/util.h"
#include "ui/progress.h"

namespace {

// The path field holds a path of any length the system takes.
constexpr int kPathChars = 4096;
// The seconds field shares this limit with the whole-number fields, so a value such as 12.5 has to
// fit in it as well.
constexpr int kNumberChars = 9;

// The file saved last of each kind in this run: the dialog offers it again.
std::string lastPicture;
std::string lastMovie;

// The shown file's name with the extension, in the shown file's folder.
std::string defaultPath(const std::string& shown, const char* extension) {
    // With no file shown the result is a bare name such as molecule.png, with no folder in front
    // of it.
    if (shown.empty())
        return std::string("molecule") + extension;
    std::filesystem::path path(shown);
    // Only the last extension is replaced: run.1.xyz becomes run.1.png, and a name without an
    // extension gains one.
    path.replace_extension(extension);
    return path.string();
}

// What the type of path is wrong for; empty when a picture (movie false) or a
// movie can be saved so.
std::string typeProblem(const std::string& path, bool movie) {
    const PictureType type = pictureTypeOf(path);
    if (type == PictureType::Unknown)
        return unknownTypeText(path);
    // The type is a known one here, but it can still belong to the other dialog: .png is refused
    // for a movie, .gif for a picture.
    if (movie)
        return type == PictureType::Gif || type == PictureType::Mp4
                   ? std::string()
                   : "An animation is saved as .gif or .mp4";
    return type == PictureType::Png || type == PictureType::Svg ? std::string()
                                                                : "A picture is saved as .png";
}

void showFailure(HWND owner, const char* what, const std::string& path, const std::string& reason) {
    const std::string text = std::string(what) + " could not be saved\n" + path + "\n" + reason;
    MessageBox(owner, text.c_str(), "Kelvane", MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// The dialog keeps a reference to the caller's choice, which must outlive it. frames_, seconds_
// and note_ stay null for a picture, and the other methods test those pointers before using the
// fields.
MSavePictureDialog::MSavePictureDialog(TWindowsObject* parent, PictureChoice& choice, bool movie)
    : TDialog(parent, movie ? "SAVEANIMATION" : "SAVEPICTURE"), choice_(choice), movie_(movie) {
    path_ = new TEdit(this, kPathId, kPathChars);
    width_ = new TEdit(this, kWidthId, kNumberChars);
    height_ = new TEdit(this, kHeightId, kNumberChars);
    if (movie) {
        frames_ = new TEdit(this, kFramesId, kNumberChars);
        seconds_ = new TEdit(this, kSecondsId, kNumberChars);
        note_ = new TStatic(this, kNoteId);
    }
    option_ = new TCheckBox(this, kOptionId);
}

// Fills the controls from choice_. The base class goes first, so that the controls are set up
// before text is put into them.
void MSavePictureDialog::SetupWindow() {
    TDialog::SetupWindow();
    path_->SetText(choice_.path.c_str());
    width_->SetText(std::to_string(choice_.width).c_str());
    height_->SetText(std::to_string(choice_.height).c_str());
    if (frames_)
        frames_->SetText(std::to_string(choice_.frames).c_str());
    if (seconds_) {
        // Empty: the frames at the window's pace, 20 a second.
        char text[32] = "";
        // Zero leaves the field empty, and CanClose reads an empty field back as zero, so the
        // default survives an OK without edits. %g drops trailing zeros: 2.5 shows as 2.5, not
        // 2.500000.
        if (choice_.seconds > 0.0)
            std::snprintf(text, sizeof text, "%g", choice_.seconds);
        seconds_->SetText(text);
        EnableWindow(seconds_->HWindow, choice_.thermal ? TRUE : FALSE);
        note_->SetText(choice_.thermal ? kThermalNote : "");
    }
    // One check box serves both dialogs: the caption for a movie, the transparent background for a
    // picture.
    if (movie_ ? choice_.caption : choice_.transparent)
        option_->Check();
}

// Reads everything into locals and stores it in choice_ only after the last check has passed, so a
// refused OK leaves the caller's values as they were and the dialog open.
BOOL MSavePictureDialog::CanClose() {
    const std::string path = path_->GetText();
    const std::string problem = path.empty() ? "Give the file a name" : typeProblem(path, movie_);
    if (!problem.empty()) {
        MessageBox(HWindow, problem.c_str(), "Kelvane", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    int width = 0;
    int height = 0;
    int frames = choice_.frames;
    // GetEditInt returning true means the field was refused. The chain stops at the first such
    // field, and a picture, having no frames_, skips the last test and keeps the frames it came
    // with.
    if (GetEditInt(width_, width, HWindow, " The width must be 1 to 8192 ", 1, kPictureSizeLimit) ||
        GetEditInt(height_, height, HWindow, " The height must be 1 to 8192 ", 1,
                   kPictureSizeLimit) ||
        (frames_ && GetEditInt(frames_, frames, HWindow, " The frames must be 1 to 1000 ", 1,
                               kMovieFramesLimit)))
        return FALSE;
    double seconds = choice_.seconds;
    // Without thermal motion the field is disabled, so its text is ignored and the seconds stay as
    // the caller set them.
    if (seconds_ && choice_.thermal) {
        const std::string text = seconds_->GetText();
        char* end = nullptr;
        seconds = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
        // end is set only when strtod ran, hence the test for empty text before it is read. Text
        // left over, as in 2.5s, is refused, and the negated range test also turns away nan, which
        // fails every comparison.
        if (!text.empty() && (*end != '\0' || !(seconds > 0.0 && seconds <= kMovieSecondsLimit))) {
            MessageBox(HWindow, " The seconds must be above 0 and up to 600 ", "Kelvane",
                       MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    }
    choice_.seconds = seconds;
    choice_.path = path;
    choice_.width = width;
    choice_.height = height;
    choice_.frames = frames;
    const bool checked = option_->GetCheck() == BF_CHECKED;
    (movie_ ? choice_.caption : choice_.transparent) = checked;
    return TRUE;
}

// Asks for the view twice: at 0 x 0 to learn the size the dialog offers, then at the size chosen
// there.
void MWindow::CMSavePicture(TMessage&) {
    if (!MoleculeLoaded)
        return;
    const PictureView shown = windowView(*this, 0, 0);
    PictureChoice choice;
    choice.path = lastPicture.empty() ? defaultPath(ShownFile, ".png") : lastPicture;
    choice.width = shown.width;
    choice.height = shown.height;
    if (GetApplication()->ExecDialog(new MSavePictureDialog(this, choice, false)) != IDOK)
        return;
    // Remembered before the save is tried, so a path whose save fails or is cancelled is offered
    // again.
    lastPicture = choice.path;
    PictureView view = windowView(*this, choice.width, choice.height);
    view.transparent = choice.transparent;
    // A large picture shows a progress bar with Cancel, one step a band of
    // rows, once the window has waited a tenth of a second.
    constexpr int kPictureBarDelay = 100;
    // The bar's total comes from the same view that is drawn. The value step returns goes back as
    // the progress answer, where false cancels the drawing.
    ProgressBar bar(HWindow, "Saving the picture...", pictureBands(view), kPictureBarDelay);
    std::string reason;
    const SaveResult result = savePictureFile(
        choice.path, view, [&bar](int done, int) { return bar.step(done); }, reason);
    // A cancelled save ends as quietly as a written one, since the user asked for it.
    if (result != SaveResult::Failed)
        return;
    showFailure(HWindow, "The picture", choice.path, reason);
}

void MWindow::CMSaveAnimation(TMessage&) {
    // Modes read for one frame do not count on another: with VibroFrame 3 and CurrentFrame 4,
    // modesOnShow is false and the box appears.
    if (!MoleculeLoaded || !modesOnShow() || !modeFits(Vibro, MainMolecule.nAtoms)) {
        MessageBox(HWindow, "There is no mode to animate: read the modes with Vibration, Read",
                   "Kelvane", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const PictureView shown = windowView(*this, 0, 0);
    PictureChoice choice;
    choice.path = lastMovie.empty() ? defaultPath(ShownFile, ".gif") : lastMovie;
    choice.width = shown.width;
    choice.height = shown.height;
    // Otherwise seconds stays 0, which means the window's pace: the default 24 frames last 24 / 20
    // = 1.2 seconds.
    choice.thermal = VibroStyle.Thermal == 1;
    if (GetApplication()->ExecDialog(new MSavePictureDialog(this, choice, true)) != IDOK)
        return;
    lastMovie = choice.path;
    MovieRequest request;
    request.view = windowView(*this, choice.width, choice.height);
    request.view.style.LabelAtoms = 0; // as the animation shows it
    request.motion = VibroStyle;
    request.frames = choice.frames;
    request.caption = choice.caption;
    request.seconds = choice.seconds;
    // Here one step is one frame of the movie, not a band of rows.
    ProgressBar bar(HWindow, "Saving the animation...", choice.frames);
    std::string reason;
    const MovieResult result = saveMovie(
        choice.path, request, [&bar](int done, int) { return bar.step(done); }, reason);
    // A failure shows its reason, and a written .mp4 shows the encoder's note if there is one. A
    // cancelled movie or a written .gif ends without a box.
    if (result == MovieResult::Failed)
        showFailure(HWindow, "The animation", choice.path, reason);
    else if (result == MovieResult::Written && pictureTypeOf(choice.path) == PictureType::Mp4 &&
             !mp4EncoderNote().empty())
        MessageBox(HWindow, mp4EncoderNote().c_str(), "Kelvane", MB_OK | MB_ICONINFORMATION);
}
