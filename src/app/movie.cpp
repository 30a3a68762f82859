#include "app/movie.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "app/animation.h"
#include "app/ffmpeg_calls.h"
#include "app/vibphys.h"
#include "model/molecule.h"
#include "platform/filewrite.h"

namespace {

// ------------------------------------------------------------------ GIF

// A frame's palette and the index of each pixel: the picture's own colours
// when there are at most 256 of them, else giflib's median cut.
bool palette(const Picture& picture, std::vector<GifColorType>& colours,
             std::vector<GifByteType>& indices) {
    const std::size_t count = picture.pixels.size();
    indices.resize(count);
    colours.clear();
    std::unordered_map<uint32_t, GifByteType> seen;
    bool exact = true;
    for (std::size_t i = 0; i < count && exact; ++i) {
        const uint32_t rgb = picture.pixels[i] & 0xFFFFFF;
        auto found = seen.find(rgb);
        if (found == seen.end()) {
            if (seen.size() == 256) {
                exact = false;
                break;
            }
            found = seen.emplace(rgb, static_cast<GifByteType>(seen.size())).first;
            colours.push_back({static_cast<GifByteType>(rgb >> 16),
                               static_cast<GifByteType>(rgb >> 8), static_cast<GifByteType>(rgb)});
        }
        indices[i] = found->second;
    }
    if (exact)
        return true;
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (std::size_t i = 0; i < count; ++i) {
        red[i] = static_cast<GifByteType>(picture.pixels[i] >> 16);
        green[i] = static_cast<GifByteType>(picture.pixels[i] >> 8);
        blue[i] = static_cast<GifByteType>(picture.pixels[i]);
    }
    int size = 256;
    colours.assign(256, GifColorType{0, 0, 0});
    if (GifQuantizeBuffer(static_cast<unsigned>(picture.width),
                          static_cast<unsigned>(picture.height), &size, red.data(), green.data(),
                          blue.data(), indices.data(), colours.data()) != GIF_OK)
        return false;
    colours.resize(static_cast<std::size_t>(std::max(size, 1)));
    // The median cut works on 5 bits a channel: each colour becomes the mean
    // of the pixels it stands for, so that white stays white.
    std::vector<std::array<uint64_t, 4>> sums(colours.size(), {0, 0, 0, 0});
    for (std::size_t i = 0; i < count; ++i) {
        auto& sum = sums[std::min<std::size_t>(indices[i], colours.size() - 1)];
        sum[0] += red[i];
        sum[1] += green[i];
        sum[2] += blue[i];
        ++sum[3];
    }
    for (std::size_t c = 0; c < colours.size(); ++c)
        if (const uint64_t n = sums[c][3])
            colours[c] = {static_cast<GifByteType>((sums[c][0] + n / 2) / n),
                          static_cast<GifByteType>((sums[c][1] + n / 2) / n),
                          static_cast<GifByteType>((sums[c][2] + n / 2) / n)};
    return true;
}

int appendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

// An animated GIF made in memory, looping for ever, one frame every 50 ms.
class GifMovie {
public:
    ~GifMovie() {
        if (gif_)
            EGifCloseFile(gif_, nullptr);
    }
    explicit GifMovie(int delay) : delay_(delay) {}
    bool begin(int width, int height, std::string&) {
        int error = 0;
        gif_ = EGifOpen(&bytes_, appendGifBytes, &error);
        if (!gif_)
            return false;
        EGifSetGifVersion(gif_, true);
        if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK)
            return false;
        unsigned char loop[3] = {1, 0, 0}; // repeat for ever
        return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
               EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
               EGifPutExtensionTrailer(gif_) == GIF_OK;
    }
    bool add(const Picture& picture) {
        std::vector<GifColorType> colours;
        std::vector<GifByteType> indices;
        if (!palette(picture, colours, indices))
            return false;
        int bits = 1;
        while ((1 << bits) < static_cast<int>(colours.size()))
            ++bits;
        colours.resize(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delay_;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
        if (!map)
            return false;
        bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                                   extension) == GIF_OK &&
                  EGifPutImageDesc(gif_, 0, 0, picture.width, picture.height, false, map) == GIF_OK;
        for (int y = 0; ok && y < picture.height; ++y)
            ok = EGifPutLine(gif_, &indices[static_cast<std::size_t>(y) * picture.width],
                             picture.width) == GIF_OK;
        GifFreeMapObject(map);
        return ok;
    }
    bool finish(std::string& bytes) {
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, nullptr) != GIF_OK)
            return false;
        bytes.swap(bytes_);
        return true;
    }

private:
    int delay_; // hundredths of a second a frame
    GifFileType* gif_ = nullptr;
    std::string bytes_;
};

// ------------------------------------------------------------------ MP4

// The MP4 muxer goes back to write the sizes: a file in memory that seeks.
struct MemoryFile {
    std::string bytes;
    int64_t position = 0;
};

int writeMemory(void* opaque, uint8_t* data, int length) {
    auto* file = static_cast<MemoryFile*>(opaque);
    const std::size_t end = static_cast<std::size_t>(file->position) + length;
    if (file->bytes.size() < end)
        file->bytes.resize(end);
    std::memcpy(&file->bytes[static_cast<std::size_t>(file->position)], data,
                static_cast<std::size_t>(length));
    file->position = static_cast<int64_t>(end);
    return length;
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(opaque);
    const int64_t size = static_cast<int64_t>(file->bytes.size());
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += file->position;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return -1;
    }
    if (offset < 0)
        return -1;
    file->position = offset;
    return offset;
}

// libx264, else another H.264 encoder, else FFmpeg's own MPEG-4 part 2 one.
const AVCodec* videoEncoder(const FfmpegCalls& av) {
    if (const AVCodec* codec = av.avcodec_find_encoder_by_name("libx264"))
        return codec;
    if (const AVCodec* codec = av.avcodec_find_encoder(AV_CODEC_ID_H264))
        return codec;
    return av.avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// An H.264 movie (MPEG-4 part 2 where FFmpeg has no H.264 encoder) in an MP4
// file made in memory. Its size is rounded up to
// even numbers (as 4:2:0 colour needs), the added row and column white.
class Mp4Movie {
public:
    explicit Mp4Movie(AVRational frameTime) : frameTime_(frameTime) {}
    ~Mp4Movie() {
        if (!av_)
            return; // not begun: nothing was made
        if (format_) {
            if (format_->pb) {
                av_->av_freep(&format_->pb->buffer);
                av_->avio_context_free(&format_->pb);
            }
            av_->avformat_free_context(format_);
        }
        av_->avcodec_free_context(&codec_);
        av_->av_frame_free(&frame_);
        av_->av_packet_free(&packet_);
        av_->sws_freeContext(scale_);
    }
    bool begin(int width, int height, std::string& reason) {
        av_ = ffmpegCalls(reason);
        if (!av_)
            return false;
        av_->av_log_set_level(AV_LOG_QUIET);
        const AVCodec* encoder = videoEncoder(*av_);
        if (!encoder) {
            reason = "the FFmpeg libraries here have no H.264 or MPEG-4 encoder";
            return false;
        }
        codec_ = av_->avcodec_alloc_context3(encoder);
        frame_ = av_->av_frame_alloc();
        packet_ = av_->av_packet_alloc();
        if (!codec_ || !frame_ || !packet_ ||
            av_->avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr) < 0 || !format_)
            return false;
        codec_->width = (width + 1) & ~1;
        codec_->height = (height + 1) & ~1;
        codec_->time_base = frameTime_;
        codec_->framerate = AVRational{frameTime_.den, frameTime_.num};
        codec_->pix_fmt = AV_PIX_FMT_YUV420P;
        codec_->gop_size = std::max(1, frameTime_.den / std::max(1, frameTime_.num));
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_->av_opt_set(codec_->priv_data, "crf", "18", 0);
        if (av_->avcodec_open2(codec_, encoder, nullptr) < 0)
            return false;
        stream_ = av_->avformat_new_stream(format_, nullptr);
        if (!stream_ || av_->avcodec_parameters_from_context(stream_->codecpar, codec_) < 0)
            return false;
        stream_->time_base = codec_->time_base;
        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_->av_malloc(kBuffer));
        format_->pb = buffer ? av_->avio_alloc_context(buffer, kBuffer, 1, &file_, nullptr,
                                                       writeMemory, seekMemory)
                             : nullptr;
        if (!format_->pb) {
            av_->av_free(buffer);
            return false;
        }
        frame_->format = codec_->pix_fmt;
        frame_->width = codec_->width;
        frame_->height = codec_->height;
        scale_ = av_->sws_getContext(codec_->width, codec_->height, AV_PIX_FMT_BGRA, codec_->width,
                                     codec_->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
        return scale_ && av_->av_frame_get_buffer(frame_, 0) >= 0 &&
               av_->avformat_write_header(format_, nullptr) >= 0;
    }
    bool add(const Picture& picture) {
        const int w = codec_->width;
        const int h = codec_->height;
        std::vector<uint32_t> even(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(&even[static_cast<std::size_t>(y) * w],
                        &picture.pixels[static_cast<std::size_t>(y) * picture.width],
                        static_cast<std::size_t>(picture.width) * 4);
        if (av_->av_frame_make_writable(frame_) < 0)
            return false;
        const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(even.data())};
        const int strides[1] = {w * 4};
        av_->sws_scale(scale_, planes, strides, 0, h, frame_->data, frame_->linesize);
        frame_->pts = next_++;
        return send(frame_);
    }
    bool finish(std::string& bytes) {
        if (!send(nullptr) || av_->av_write_trailer(format_) < 0)
            return false;
        av_->avio_flush(format_->pb);
        bytes.swap(file_.bytes);
        return true;
    }

private:
    bool send(AVFrame* frame) {
        if (av_->avcodec_send_frame(codec_, frame) < 0)
            return false;
        for (;;) {
            const int got = av_->avcodec_receive_packet(codec_, packet_);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            av_->av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (av_->av_interleaved_write_frame(format_, packet_) < 0)
                return false;
        }
    }

    const FfmpegCalls* av_ = nullptr;
    AVRational frameTime_; // seconds a frame
    int64_t next_ = 0;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scale_ = nullptr;
    MemoryFile file_;
};

// Puts MainMolecule's atoms back as they were when it was made.
class RestoreAtoms {
public:
    RestoreAtoms() : rest_(MainMolecule.Atoms) {}
    ~RestoreAtoms() { MainMolecule.Atoms = rest_; }
    const std::vector<TAtom>& rest() const { return rest_; }

private:
    std::vector<TAtom> rest_;
};

std::string trimmed(const char* text, std::size_t length) {
    std::string s(text, strnlen(text, length));
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

template <typename Movie>
MovieResult makeFrames(Movie& movie, const MovieRequest& request, const MovieProgress& progress,
                       std::string& reason) {
    for (int j = 0; j < request.frames; ++j) {
        Picture picture;
        if (!drawMovieFrame(request, j, picture)) {
            reason = "the frames could not be drawn (no mode that fits the molecule, or not "
                     "enough memory)";
            return MovieResult::Failed;
        }
        if (!movie.add(picture)) {
            if (reason.empty())
                reason = "the frames could not be encoded";
            return MovieResult::Failed;
        }
        if (progress && !progress(j + 1, request.frames))
            return MovieResult::Cancelled;
    }
    return MovieResult::Written;
}

// Starts the movie, adds the frames and finishes it into bytes.
template <typename Movie>
MovieResult encode(Movie& movie, const char* kind, const MovieRequest& request,
                   const MovieProgress& progress, std::string& bytes, std::string& reason) {
    if (!movie.begin(request.view.width, request.view.height, reason)) {
        if (reason.empty())
            reason = std::string("the ") + kind + " could not be started";
        return MovieResult::Failed;
    }
    const MovieResult result = makeFrames(movie, request, progress, reason);
    if (result == MovieResult::Written && !movie.finish(bytes)) {
        reason = std::string("the ") + kind + " could not be finished";
        return MovieResult::Failed;
    }
    return result;
}

} // namespace

std::string modeCaption(const TVibration& modes) {
    const int k = modes.CurrentMode;
    std::string caption = "Mode " + std::to_string(k + 1);
    if (k < 0 || static_cast<std::size_t>(k) >= modes.ModeName.size())
        return caption;
    const auto& name = modes.ModeName[static_cast<std::size_t>(k)];
    const std::string symmetry = trimmed(name.data(), 10);
    const std::string frequency = trimmed(name.data() + 10, 10);
    caption += ":";
    if (!symmetry.empty())
        caption += " " + symmetry + ",";
    return caption + " " + frequency + " cm-1";
}

double thermalFrameTime(const MovieRequest& request, int frame) {
    const double seconds = request.seconds > 0.0
                               ? request.seconds
                               : static_cast<double>(request.frames) / kMovieFramesPerSecond;
    return kMovieFramesPerSecond * seconds * frame / std::max(request.frames, 1);
}

namespace {

// Frame j of a thermal movie: the atoms as the window's thermal motion places them.
bool drawThermalFrame(const MovieRequest& request, int frame, Picture& out) {
    const int n = MainMolecule.nAtoms;
    const ThermalMotion motion(request.motion, Vibro, n);
    if (motion.modeCount() == 0)
        return false;
    PictureView view = request.view;
    if (request.caption)
        view.caption = "Thermal motion";
    const RestoreAtoms saved;
    std::vector<TPoint> rest(saved.rest().begin(), saved.rest().end());
    std::vector<TPoint> moved(rest.size());
    motion.place(rest.data(), moved.data(), thermalFrameTime(request, frame));
    for (std::size_t i = 0; i < moved.size(); ++i)
        static_cast<TPoint&>(MainMolecule.Atoms[i]) = moved[i];
    return drawPicture(view, out);
}

} // namespace

bool drawMovieFrame(const MovieRequest& request, int frame, Picture& out) {
    const int n = MainMolecule.nAtoms;
    if (!modeFits(Vibro, n) || MainMolecule.Atoms.size() != static_cast<std::size_t>(n) ||
        request.frames < 1)
        return false;
    if (request.motion.Thermal == 1) {
        try {
            return drawThermalFrame(request, frame, out);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    const std::size_t k = static_cast<std::size_t>(Vibro.CurrentMode);
    const float a = modeAmplitude(request.motion, Vibro.ForceConstant[k], Vibro.Frequency[k]);
    const double phase = 360.0 * frame / request.frames;
    PictureView view = request.view;
    if (request.caption)
        view.caption = modeCaption(Vibro);
    try {
        const RestoreAtoms saved;
        placeAtoms(MainMolecule.Atoms, saved.rest(),
                   &Vibro.Displacement[k * static_cast<std::size_t>(n)], n, modeStep(a, phase));
        return drawPicture(view, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

MovieResult saveMovie(const std::string& path, const MovieRequest& request,
                      const MovieProgress& progress, std::string& reason) {
    const PictureType type = pictureTypeOf(path);
    if (type != PictureType::Gif && type != PictureType::Mp4) {
        reason = type == PictureType::Unknown
                     ? unknownTypeText(path)
                     : "a movie is saved as .gif or .mp4; still pictures come from File, Save "
                       "Picture";
        return MovieResult::Failed;
    }
    if (request.frames < 1 || request.frames > kMovieFramesLimit) {
        reason = "the number of frames must be 1 to " + std::to_string(kMovieFramesLimit);
        return MovieResult::Failed;
    }
    const bool thermal = request.motion.Thermal == 1;
    if (thermal && !(request.seconds >= 0.0 && request.seconds <= kMovieSecondsLimit)) {
        reason = "a thermal movie lasts up to " +
                 std::to_string(static_cast<int>(kMovieSecondsLimit)) + " seconds";
        return MovieResult::Failed;
    }
    // A frame's time in milliseconds: 50 for a mode's cycle, as the window steps.
    const double seconds = thermal && request.seconds > 0.0
                               ? request.seconds
                               : static_cast<double>(request.frames) / kMovieFramesPerSecond;
    const int milliseconds =
        std::max(1, static_cast<int>(std::lround(1000.0 * seconds / request.frames)));
    std::string bytes;
    GifMovie gif(std::max(1, (milliseconds + 5) / 10));
    Mp4Movie mp4(AVRational{milliseconds, 1000});
    const MovieResult result = type == PictureType::Gif
                                   ? encode(gif, "GIF file", request, progress, bytes, reason)
                                   : encode(mp4, "H.264 movie", request, progress, bytes, reason);
    if (result != MovieResult::Written)
        return result;
    return writeWholeFile(path, bytes, reason) ? MovieResult::Written : MovieResult::Failed;
}

namespace {

// The encoder an MP4 movie is made with; null when FFmpeg cannot be loaded.
const AVCodec* mp4Encoder() {
    std::string reason;
    const FfmpegCalls* av = ffmpegCalls(reason);
    return av ? videoEncoder(*av) : nullptr;
}

} // namespace

std::string mp4EncoderName() {
    const AVCodec* codec = mp4Encoder();
    return codec ? std::string(codec->name) : std::string();
}

std::string mp4EncoderNote() {
    const AVCodec* codec = mp4Encoder();
    if (codec && codec->id == AV_CODEC_ID_H264)
        return std::string();
    return codec ? "The FFmpeg libraries here have no H.264 encoder: the MP4 movie was made with "
                   "their " +
                       std::string(codec->name) + " encoder."
                 : std::string();
}
