/*
 * Opens four FFmpeg libraries at run time and looks up the address of each call listed in
 * KELVANE_FFMPEG_CALLS. A library that does not open ends the loading at once, while a missing
 * call only leaves a null pointer and a reason. ffmpegCalls() gives out the table only when no
 * reason was set.
 */
#include "app/ffmpeg_calls.h"

#include <dlfcn.h>

#include <array>

namespace {

#define KELVANE_TEXT(x) #x
// The second macro lets the version macro expand before it becomes text: a major of 59 gives
// "libavutil.so.59".
#define KELVANE_SONAME(lib, major) "lib" lib ".so." KELVANE_TEXT(major)

// In the order they need each other.
constexpr std::array<const char*, 4> kLibraries{
    KELVANE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    KELVANE_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    KELVANE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    KELVANE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};

struct Loaded {
    FfmpegCalls calls;
    std::string reason; // empty when every call was found
};

// The libraries stay loaded for the rest of the run.
Loaded load() {
    Loaded loaded;
    std::array<void*, kLibraries.size()> handles{};
    for (size_t i = 0; i < kLibraries.size(); ++i) {
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            loaded.reason =
                std::string("the FFmpeg library ") + kLibraries[i] + " could not be loaded";
            return loaded;
        }
    }
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* call = dlsym(handle, name))
                return call;
        // Only the first missing call is named.
        if (loaded.reason.empty())
            loaded.reason = std::string("the FFmpeg libraries here have no ") + name;
        return nullptr;
    };
#define KELVANE_FFMPEG_FIND(name)                                                                  \
    loaded.calls.name = reinterpret_cast<decltype(loaded.calls.name)>(find(#name));
    KELVANE_FFMPEG_CALLS(KELVANE_FFMPEG_FIND)
#undef KELVANE_FFMPEG_FIND
    return loaded;
}

} // namespace

const FfmpegCalls* ffmpegCalls(std::string& reason) {
    // Loading runs once, and a failure is kept too: later calls return the same reason without
    // trying again.
    static const Loaded loaded = load();
    if (!loaded.reason.empty()) {
        reason = loaded.reason;
        return nullptr;
    }
    return &loaded.calls;
}
