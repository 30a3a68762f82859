/*
 * Writes a picture or movie of a structure file from the command line, without a window. Words
 * become a RenderOptions, paths are fixed and settings loaded, then the molecule is read and
 * drawn. The molecule, its rotation and its vibrations go through the globals MainMolecule,
 * MainRotation and Vibro, so one rendering runs at a time and the molecule must be read before the
 * view or modes are made. Failures travel up as false with a message, which is printed at the top.
 */
#include "app/render_cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/kelvane.h"
#include "app/movie.h"
#include "app/picture.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "readers/filetype.h"
#include "readers/readvibr.h"
#include "scene/view.h"
#include "settings/style.h"
#include "settings/util.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A whole decimal number and nothing else.
bool readInt(const std::string& text, int min, int max, int& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno when the number is too large for a long but does not clear it, so an older
    // error would be mistaken for one here. The range is tested on the long, before the narrowing;
    // value is untouched on failure.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < min || v > max)
        return false;
    value = static_cast<int>(v);
    return true;
}

// A finite real number and nothing else.
bool readReal(const std::string& text, float& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", which the finite test refuses. The limit of 1e30 is
    // well inside a float's range, so the cast below cannot overflow.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e30)
        return false;
    value = static_cast<float>(v);
    return true;
}

// "1000x800"
bool readSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    // Split at the first x. A second one, as in "10x20x30", is left in the height's text and makes
    // readInt refuse it.
    return x != std::string::npos && readInt(text.substr(0, x), 1, kPictureSizeLimit, width) &&
           readInt(text.substr(x + 1), 1, kPictureSizeLimit, height);
}

// "30,0,-15"
bool readAngles(const std::string& text, float angles[3]) {
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',', start);
        // A comma must follow the first two numbers and none the third, so both "30,0" and
        // "30,0,1,2" are refused. For "30,0,-15" the commas at 2 and 4 give the parts "30", "0"
        // and "-15".
        if ((i < 2) != (comma != std::string::npos))
            return false;
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!readReal(part, angles[i]))
            return false;
        start = comma + 1;
    }
    return true;
}

// Reads one option with its value; false with the message when the value is wrong.
bool readOption(const std::string& name, const std::string& value, RenderOptions& o,
                std::string& message) {
    // Options may be written even when the value turns out wrong; the caller gives up on false, so
    // they are not used then.
    bool ok = true;
    if (name == "--render")
        o.out = value;
    else if (name == "--size")
        ok = readSize(value, o.width, o.height);
    else if (name == "--rotate")
        ok = readAngles(value, o.rotate);
    else if (name == "--zoom")
        ok = readReal(value, o.zoom) && o.zoom > 0.0f;
    else if (name == "--style") {
        ok = value == "flat" || value == "shaded";
        o.shaded = value == "shaded" ? 1 : 0;
    } else if (name == "--labels") {
        ok = value == "on" || value == "off";
        o.labels = value == "on" ? 1 : 0;
    } else if (name == "--background") {
        ok = value == "white" || value == "transparent";
        o.transparent = value == "transparent";
    } else if (name == "--mode")
        ok = readInt(value, 1, 3 * MaxAtoms, o.mode);
    else if (name == "--frames")
        ok = readInt(value, 1, kMovieFramesLimit, o.frames);
    else if (name == "--amplitude" || name == "--temperature" || name == "--quantum" ||
             name == "--quantum-temperature") {
        // The four options share one motion code and one value, so the last one given wins. The
        // codes 0 to 2 are also the Mode numbers optionsMotion sets.
        o.motion = name == "--amplitude"     ? 0
                   : name == "--temperature" ? 1
                   : name == "--quantum"     ? 2
                                             : 3;
        ok = readReal(value, o.motionValue) && o.motionValue >= 0.0f;
    } else if (name == "--motion") {
        ok = value == "mode" || value == "thermal";
        o.thermal = value == "thermal" ? 1 : 0;
    } else if (name == "--seconds") {
        float seconds = 0.0f;
        ok = readReal(value, seconds) && seconds > 0.0f && seconds <= kMovieSecondsLimit;
        o.seconds = seconds;
    } else if (name == "--arrows") {
        ok = value == "on" || value == "off";
        o.arrows = value == "on" ? 1 : 0;
    } else {
        message = "unknown option '" + name + "'";
        return false;
    }
    if (!ok)
        message = "'" + value + "' is not a value of " + name;
    return ok;
}

// The view the options ask for, from the first view of MainMolecule.
PictureView optionsView(const RenderOptions& o, MPlotStyle style) {
    // A negative number means that the option was not given and the setting stands; the same holds
    // for shaded, and for thermal, arrows and motion below.
    if (o.labels >= 0)
        style.LabelAtoms = static_cast<int16_t>(o.labels);
    if (o.shaded >= 0)
        style.ShadedSpheres = static_cast<int16_t>(o.shaded);
    // As the window opens the molecule: turned to its principal axes where the
    // settings say so, then by the options' turns.
    MainRotation = style.OrientOnOpen != 0 ? principalAxesRotation(MainMolecule) : TMatrix(1.0f);
    // Degrees to radians, about the axes 0, 1 and 2 in that order. The order matters, since turns
    // about different axes do not commute.
    for (int axis = 0; axis < 3; ++axis)
        MainRotation *= TMatrix(axis, static_cast<float>(o.rotate[axis] / 180.0 * kPi));
    PictureView view = firstView(MainMolecule, style, o.stereo, o.width, o.height);
    // The zoom about each area's centre, as Zoom In does.
    const double zoom = static_cast<double>(o.zoom);
    // Dividing the distance of each edge from the centre by the zoom keeps the centre in place: an
    // area from -6 to 6 at zoom 2 becomes -3 to 3, and the molecule looks twice as large.
    // readOption lets no zoom of zero or below through.
    for (realArea& area : view.area) {
        const double cx = (static_cast<double>(area.left) + area.right) / 2.0;
        const double cy = (static_cast<double>(area.top) + area.bottom) / 2.0;
        area.left = static_cast<float>(cx + (area.left - cx) / zoom);
        area.right = static_cast<float>(cx + (area.right - cx) / zoom);
        area.top = static_cast<float>(cy + (area.top - cy) / zoom);
        area.bottom = static_cast<float>(cy + (area.bottom - cy) / zoom);
    }
    view.transparent = o.transparent;
    return view;
}

// The path made absolute against the current directory, as given when that fails.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The vibration settings with the options' motion, arrows and amplitude.
MVibroStyle optionsMotion(const RenderOptions& o, MVibroStyle motion) {
    if (o.thermal >= 0)
        motion.Thermal = static_cast<int16_t>(o.thermal);
    if (o.arrows >= 0)
        motion.Arrows = static_cast<int16_t>(o.arrows);
    // Code 3 sets the temperature by its field, while the others go through modeValue. So
    // --quantum-temperature 300 gives Mode 3 and Temperature 300, and --amplitude 0.5 gives Mode 0
    // with 0.5 as the value of that mode.
    if (o.motion == 3) {
        motion.Mode = 3; // the quantum amplitude at the temperature
        motion.Temperature = o.motionValue;
    } else if (o.motion >= 0) {
        motion.Mode = static_cast<int16_t>(o.motion);
        motion.modeValue(o.motion) = o.motionValue;
    }
    return motion;
}

// Reads the modes and makes the chosen one current; false with the message.
bool readModes(const RenderOptions& o, int type, const std::string& file, std::string& message) {
    ReadReport report;
    // Needs MainMolecule already read from the same file, as the modes are read for its atoms.
    if (ReadFrequencies(type, Vibro, MainMolecule, file.c_str(), report) != ReadSuccess) {
        message = "No vibrational information in the file\n" + file + "\n" + report.text();
        return false;
    }
    // readOption could check the number only against a general limit; the file's own count is
    // known here.
    if (o.mode > Vibro.nModes) {
        message = "The file has " + std::to_string(Vibro.nModes) + " modes: there is no mode " +
                  std::to_string(o.mode);
        return false;
    }
    // Options count modes from 1 and CurrentMode from 0: --mode 5 gives 4. Without the option
    // o.mode is not positive, and the first mode is taken.
    Vibro.CurrentMode = static_cast<int32_t>(o.mode > 0 ? o.mode - 1 : 0);
    return true;
}

// Reads the modes and makes the movie.
bool renderMovie(const RenderOptions& o, int type, const std::string& file, PictureView view,
                 const MVibroStyle& motion, std::string& message) {
    if (!readModes(o, type, file, message))
        return false;
    // Thermal may come from the settings as well as from --motion, so the test is made on the
    // merged motion. The amplitude and quantum options carry no temperature and are refused with
    // it.
    if (motion.Thermal == 1 && (o.motion == 0 || o.motion == 2)) {
        message = "Thermal motion takes --temperature T or --quantum-temperature T";
        return false;
    }
    if (o.labels < 0)
        view.style.LabelAtoms = 0; // as the window's animation shows it
    MovieRequest request;
    request.view = view;
    request.motion = motion;
    request.frames = o.frames;
    request.seconds = o.seconds;
    std::string reason;
    if (saveMovie(o.out, request, MovieProgress(), reason) == MovieResult::Written) {
        // A note about the encoder goes to stderr although the movie was written; it does not make
        // the run fail.
        if (pictureTypeOf(o.out) == PictureType::Mp4 && !mp4EncoderNote().empty())
            std::fprintf(stderr, "%s\n", mp4EncoderNote().c_str());
        return true;
    }
    message = "The animation could not be saved\n" + o.out + "\n" + reason;
    return false;
}

// Reads the file (its type from its content, else fallbackType) and writes the picture
// or movie.
bool renderRead(const RenderOptions& o, int fallbackType, const MPlotStyle& plot,
                const MVibroStyle& motion, std::string& message) {
    const PictureType type = pictureTypeOf(o.out);
    const bool movie = type == PictureType::Gif || type == PictureType::Mp4;
    const std::string& file = o.file;
    const int known = inputTypeOfFile(file.c_str());
    // What the content shows goes before the type in the settings, which serves only when the
    // content is not recognised.
    const int inputType = isInputType(known) ? known : fallbackType;
    std::string reason;
    if (!readIntoMainMolecule(inputType, file, reason)) {
        message = fileErrorText(file, reason);
        return false;
    }
    MainMolecule.GenerateBonds();
    PictureView view = optionsView(o, plot);
    view.vibration = optionsMotion(o, motion);
    if (movie)
        return renderMovie(o, inputType, file, view, view.vibration, message);
    // Arrows need the modes: asked for, the file must have them; from kelvane.ini, a file
    // without them is drawn without arrows.
    if (view.vibration.Arrows == 1 && !readModes(o, inputType, file, reason)) {
        if (o.arrows == 1) {
            message = reason;
            return false;
        }
        view.vibration.Arrows = 0;
    }
    if (savePictureFile(o.out, view, PictureProgress(), reason) == SaveResult::Written)
        return true;
    message = "The picture could not be saved\n" + o.out + "\n" + reason;
    return false;
}

} // namespace

bool parseRenderOptions(const std::vector<std::string>& words,
                        const std::vector<std::string>& files, RenderOptions& options,
                        std::string& message) {
    // Files already picked out by the caller count together with those found among the words, and
    // the total must be exactly one.
    std::vector<std::string> named(files);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--stereo") {
            options.stereo = true;
            continue;
        }
        // A lone "-" is too short to be an option and is taken as a file name.
        if (word.size() < 2 || word[0] != '-') {
            named.push_back(word);
            continue;
        }
        if (i + 1 >= words.size()) {
            message = word + " needs a value";
            return false;
        }
        // The next word is taken as the value whatever it begins with, so "--rotate -30,0,0"
        // works. The increment makes the loop pass over it.
        if (!readOption(word, words[++i], options, message))
            return false;
    }
    if (options.out.empty()) {
        message = "--render needs the name of the file to write";
        return false;
    }
    if (named.size() != 1) {
        message = named.empty() ? "--render needs a structure file" : "one file at a time";
        return false;
    }
    options.file = named.front();
    return true;
}

bool renderFile(const RenderOptions& o, std::string& message) {
    // What can be judged from the options alone is refused here, before the settings and the
    // structure are read.
    const PictureType type = pictureTypeOf(o.out);
    const bool movie = type == PictureType::Gif || type == PictureType::Mp4;
    if (type == PictureType::Unknown) {
        message = unknownTypeText(o.out);
        return false;
    }
    if (movie && o.transparent) {
        message = "A movie has a white background: --background transparent is for .png";
        return false;
    }
    // The names are the shell's: the settings' folder may become the current
    // one while they load, as it does for the window.
    RenderOptions named = o;
    // Both paths are fixed before SettingsFile is created, while relative names still refer to the
    // folder the command was started in.
    named.file = absolutePath(o.file);
    named.out = absolutePath(o.out);
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // Settings as the window loads them.
    ChemistryInfo chemistry;
    MPlotStyle plot;
    MVibroStyle motion;
    FileParameters input;
    {
        // Lives for this block only, so it is gone before the current folder is put back below.
        const SettingsFile settings;
        plot.getFile();
        motion.getFile();
        input.getFile();
        ChemistryInfo::getFile();
    }
    // Skipped when the starting folder could not be found out, as here then holds no usable path.
    if (!error)
        std::filesystem::current_path(here, error);
    return renderRead(named, input.Type, plot, motion, message);
}

// Returns the exit code: 0 when the file was written, 1 for wrong options or a failed rendering.
// Only wrong options bring the hint at --help.
int renderMain(const std::vector<std::string>& words, const std::vector<std::string>& files) {
    RenderOptions options;
    std::string message;
    if (!parseRenderOptions(words, files, options, message)) {
        std::fprintf(stderr, "kelvane: %s\nTry 'kelvane --help'.\n", message.c_str());
        return 1;
    }
    if (!renderFile(options, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    return 0;
}
