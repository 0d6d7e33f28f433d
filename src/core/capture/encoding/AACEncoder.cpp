/*
 * Turns PCM chunks of varying size into AAC packets with ADTS headers. encode() extracts the first
 * channel as floats and queues it in a FIFO, because the encoder wants frames of a fixed size.
 * encodeFrames() takes frames from that queue, sendFrame() hands them to libavcodec, and
 * receivePackets() appends the finished packets to the output. finish() has to come last, since it
 * sends the short remainder and then drains the encoder. One mutex covers both entry points, which
 * share the codec, the queue and the sample buffer.
 */
#include "capture/encoding/AACEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "capture/CaptureError.h"
#include "capture/encoding/Mpeg4SamplingFrequency.h"

namespace ruzovired {
namespace {

CaptureError failure(const std::string& text) {
    return CaptureError::sourceFailed("AACEncoder: " + text);
}

CaptureError encodeFailure(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return CaptureError::sourceFailed(std::string("AAC encode failed: ") + text);
}

void checkFormat(const CaptureFormat& format) {
    // Written as a negation so that NaN is refused too; a test for `<= 0` would let it through.
    if (!(format.sampleRate > 0) || format.channelCount == 0) {
        throw failure("degenerate capture format");
    }
    // firstChannelSamples() tells float from integer by the sample size alone, 4 bytes against 2,
    // so no other widths may get past this check.
    const bool supported = format.isFloat ? format.bitsPerChannel == 32 : format.bitsPerChannel == 16;
    if (!supported) {
        throw failure("unsupported sample width " + std::to_string(format.bitsPerChannel) +
                      " bits (isFloat=" + (format.isFloat ? "true" : "false") + ")");
    }
    if (!mpeg4SamplingFrequencyIndex(format.sampleRate)) {
        // Writing any other index would make players and the trimmer run the audio at a wrong speed.
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", format.sampleRate);
        throw failure(std::string("sample rate ") + rate + " Hz is not an MPEG-4 sampling frequency");
    }
}

}  // namespace

// The header only declares this type, which keeps the FFmpeg headers out of it. Each FFmpeg object
// has an owner with the matching free function, so a constructor that throws halfway releases what
// it has already made. The free functions take the pointer's address in order to null it, and here
// that is the deleter's own copy.
struct AACEncoder::Codec {
    struct ContextDeleter {
        void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    };
    struct FifoDeleter {
        void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
    };
    struct FrameDeleter {
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };
    struct PacketDeleter {
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    };

    std::unique_ptr<AVCodecContext, ContextDeleter> context;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    // Kept between encode() calls so that its memory is reused.
    std::vector<float> samples;
    // Counts samples, because time_base is one sample long: with 1024-sample frames it runs 0,
    // 1024, 2048.
    std::int64_t nextPts = 0;

    explicit Codec(double sampleRate);
    void encodeFrames(int minimumSamples, std::vector<std::uint8_t>& out, double sampleRate);
    void sendFrame(const AVFrame* input, std::vector<std::uint8_t>& out, double sampleRate);
    void receivePackets(std::vector<std::uint8_t>& out, double sampleRate);
};

AACEncoder::Codec::Codec(double sampleRate) {
    // The library's chatter (for example its quantiser average on close) would land on standard
    // error once per recording; only its errors are worth seeing.
    static std::once_flag quiet;
    // The log level is global to the process, so setting it once covers all encoders.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (encoder == nullptr) {
        throw failure("no converter from tap format to AAC");
    }
    context.reset(avcodec_alloc_context3(encoder));
    if (!context) {
        throw failure("no converter from tap format to AAC");
    }
    const int rate = static_cast<int>(sampleRate);
    // Planar float with a single channel is one contiguous run of floats, the layout that
    // firstChannelSamples() produces.
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = rate;
    context->time_base = AVRational{1, rate};
    context->bit_rate = AACEncoder::bitRate;
    context->profile = FF_PROFILE_AAC_LOW;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (av_channel_layout_copy(&context->ch_layout, &mono) < 0 ||
        avcodec_open2(context.get(), encoder, nullptr) < 0) {
        throw failure("could not build AAC output format");
    }
    // frame_size is filled in by avcodec_open2, so the queue and the frame can be sized only after
    // that call. The queue grows by itself when a chunk is larger.
    fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, context->frame_size));
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!fifo || !frame || !packet) {
        throw failure("unsupported PCM format");
    }
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = rate;
    frame->nb_samples = context->frame_size;
    if (av_channel_layout_copy(&frame->ch_layout, &mono) < 0 || av_frame_get_buffer(frame.get(), 0) < 0) {
        throw failure("unsupported PCM format");
    }
}

void AACEncoder::Codec::receivePackets(std::vector<std::uint8_t>& out, double sampleRate) {
    for (;;) {
        const int status = avcodec_receive_packet(context.get(), packet.get());
        // Both are normal ends: EAGAIN means the encoder needs more input, and EOF means that it
        // is fully drained after the flush.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
            return;
        }
        if (status < 0) {
            throw encodeFailure(status);
        }
        const auto size = static_cast<std::size_t>(packet->size);
        if (size > 0) {
            // No header comes back for a payload above 8184 bytes, since 8184 + 7 = 8191 is the
            // most that 13 bits can hold.
            const auto header = AACEncoder::adtsHeader(size, sampleRate);
            if (!header) {
                av_packet_unref(packet.get());
                throw CaptureError::sourceFailed("AAC encode failed: a packet of " + std::to_string(size) +
                                                 " bytes does not fit an ADTS frame");
            }
            out.insert(out.end(), header->begin(), header->end());
            out.insert(out.end(), packet->data, packet->data + size);
        }
        // The payload has been copied into `out`, so its buffer can be released before the packet
        // object is used again.
        av_packet_unref(packet.get());
    }
}

void AACEncoder::Codec::sendFrame(const AVFrame* input, std::vector<std::uint8_t>& out, double sampleRate) {
    // A null input starts the drain. Packets are collected after every send until the encoder asks
    // for more, so it has room for the next frame.
    const int status = avcodec_send_frame(context.get(), input);
    if (status < 0) {
        throw encodeFailure(status);
    }
    receivePackets(out, sampleRate);
}

// Sends whole encoder frames from the queue while at least `minimumSamples` wait there.
void AACEncoder::Codec::encodeFrames(int minimumSamples, std::vector<std::uint8_t>& out, double sampleRate) {
    // With a frame size of 1024 and 2500 samples queued, encode() sends two frames and leaves 452
    // samples, which finish() sends by passing a minimum of 1. The lower limit of 1 ends the loop
    // once the queue is empty.
    while (av_audio_fifo_size(fifo.get()) >= std::max(minimumSamples, 1)) {
        // The encoder may still hold a reference to the buffer sent last; this call then gives the
        // frame a new one, so samples in use are not overwritten.
        if (av_frame_make_writable(frame.get()) < 0) {
            throw failure("unsupported PCM format");
        }
        const int count = std::min(av_audio_fifo_size(fifo.get()), context->frame_size);
        // Less than frame_size only for the remainder sent by finish(), as a short frame must be
        // the last one.
        frame->nb_samples = count;
        auto** planes = reinterpret_cast<void**>(frame->data);
        if (av_audio_fifo_read(fifo.get(), planes, count) != count) {
            throw failure("unsupported PCM format");
        }
        frame->pts = nextPts;
        nextPts += count;
        sendFrame(frame.get(), out, sampleRate);
    }
}

AACEncoder::AACEncoder(const CaptureFormat& captureFormat)
    : sampleRate_(captureFormat.sampleRate),
      bytesPerSample_(static_cast<int>(captureFormat.bitsPerChannel / 8)),
      sourceChannelCount_(captureFormat.channelCount),
      sourceIsInterleaved_(captureFormat.isInterleaved) {
    checkFormat(captureFormat);
    codec_ = std::make_unique<Codec>(captureFormat.sampleRate);
}

// Defined here because destroying the unique_ptr needs the complete Codec type.
AACEncoder::~AACEncoder() = default;

std::optional<std::array<std::uint8_t, 7>> AACEncoder::adtsHeader(std::size_t payloadBytes,
                                                                  double sampleRate) {
    const auto index = mpeg4SamplingFrequencyIndex(sampleRate);
    // The length field counts the header as well. A payload of 200 bytes gives 207, split over
    // three bytes: 207 >> 11 = 0 for the top two bits, 207 >> 3 = 25 for the middle eight, and 207
    // & 7 = 7 for the low three.
    const std::size_t length = payloadBytes + 7;
    if (!index || length > 0x1FFF) {
        return std::nullopt;
    }
    return std::array<std::uint8_t, 7>{
        0xFF,
        0xF1,
        static_cast<std::uint8_t>(0x40 | (*index << 2)),
        static_cast<std::uint8_t>(0x40 | ((length >> 11) & 0x03)),
        static_cast<std::uint8_t>((length >> 3) & 0xFF),
        static_cast<std::uint8_t>(((length & 0x07) << 5) | 0x1F),
        0xFC,
    };
}

std::size_t AACEncoder::firstChannelSamples(std::span<const std::uint8_t> pcm,
                                            std::vector<float>& samples) const {
    const auto sampleBytes = static_cast<std::size_t>(bytesPerSample_);
    // A non-interleaved chunk already holds only the first channel.
    const std::size_t stride =
        sourceIsInterleaved_ && sourceChannelCount_ > 1 ? sourceChannelCount_ * sampleBytes : sampleBytes;
    // The division drops an incomplete frame at the end of the chunk. Interleaved 16-bit stereo
    // has a stride of 4 bytes, so 1002 bytes give 250 frames.
    const std::size_t frames = pcm.size() / stride;
    samples.resize(frames);
    // The stride alone is not enough for the direct copy: interleaved 16-bit stereo also advances
    // by 4 bytes per frame.
    if (stride == sizeof(float) && sampleBytes == sizeof(float)) {
        std::memcpy(samples.data(), pcm.data(), frames * sizeof(float));
        return frames;
    }
    const std::uint8_t* at = pcm.data();
    for (std::size_t frame = 0; frame < frames; ++frame, at += stride) {
        if (sampleBytes == sizeof(float)) {
            std::memcpy(&samples[frame], at, sizeof(float));
        } else {
            // Copied bytewise because the PCM span has no guaranteed alignment. The value −32768
            // becomes −1.0, and 32767 ends just below 1.0.
            std::int16_t value = 0;
            std::memcpy(&value, at, sizeof value);
            // The envelope's scale: full scale is 32768.
            samples[frame] = static_cast<float>(value) / 32768.0F;
        }
    }
    return frames;
}

std::vector<std::uint8_t> AACEncoder::encode(std::span<const std::uint8_t> pcm) {
    std::lock_guard lock(mutex_);
    if (spent_ || pcm.empty() || bytesPerSample_ <= 0) {
        return {};
    }
    auto& samples = codec_->samples;
    const std::size_t frames = firstChannelSamples(pcm, samples);
    if (frames == 0) {
        return {};
    }
    void* planes[1] = {samples.data()};
    if (av_audio_fifo_write(codec_->fifo.get(), planes, static_cast<int>(frames)) !=
        static_cast<int>(frames)) {
        throw failure("unsupported PCM format");
    }
    std::vector<std::uint8_t> out;
    try {
        codec_->encodeFrames(codec_->context->frame_size, out, sampleRate_);
    } catch (...) {
        // The samples still queued go with the failed chunk, whose audio the sink counts as lost.
        av_audio_fifo_reset(codec_->fifo.get());
        throw;
    }
    return out;
}

std::vector<std::uint8_t> AACEncoder::finish() {
    std::lock_guard lock(mutex_);
    if (spent_) {
        return {};
    }
    // Set before the flush, so even a flush that throws is not repeated, and later calls to
    // encode() return nothing.
    spent_ = true;
    std::vector<std::uint8_t> out;
    codec_->encodeFrames(1, out, sampleRate_);
    // Comes after the remainder, because the encoder takes no more frames once the drain has
    // started.
    codec_->sendFrame(nullptr, out, sampleRate_);
    return out;
}

}  // namespace ruzovired
