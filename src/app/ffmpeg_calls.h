#pragma once

// The FFmpeg calls an MP4 movie makes, taken from the FFmpeg libraries when the first one is
// asked for: linked into the program, those libraries and the hundred others they pull in took
// most of the program's start-up, before the first window could show.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#define KELVANE_FFMPEG_CALLS(X)                                                                    \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_frame_get_buffer)                                                                         \
    X(av_frame_make_writable)                                                                      \
    X(av_free)                                                                                     \
    X(av_freep)                                                                                    \
    X(av_interleaved_write_frame)                                                                  \
    X(av_log_set_level)                                                                            \
    X(av_malloc)                                                                                   \
    X(av_opt_set)                                                                                  \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_rescale_ts)                                                                        \
    X(av_write_trailer)                                                                            \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_find_encoder)                                                                        \
    X(avcodec_find_encoder_by_name)                                                                \
    X(avcodec_free_context)                                                                        \
    X(avcodec_open2)                                                                               \
    X(avcodec_parameters_from_context)                                                             \
    X(avcodec_receive_packet)                                                                      \
    X(avcodec_send_frame)                                                                          \
    X(avformat_alloc_output_context2)                                                              \
    X(avformat_free_context)                                                                       \
    X(avformat_new_stream)                                                                         \
    X(avformat_write_header)                                                                       \
    X(avio_alloc_context)                                                                          \
    X(avio_context_free)                                                                           \
    X(avio_flush)                                                                                  \
    X(sws_freeContext)                                                                             \
    X(sws_getContext)                                                                              \
    X(sws_scale)

// Each call under its FFmpeg name.
struct FfmpegCalls {
#define KELVANE_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    KELVANE_FFMPEG_CALLS(KELVANE_FFMPEG_MEMBER)
#undef KELVANE_FFMPEG_MEMBER
};

// The calls, loaded on the first call (from the libraries of the major versions the program
// was built with); null, with reason set, when a library or a call is missing.
const FfmpegCalls* ffmpegCalls(std::string& reason);
