/*
 * Resamples, remixes and changes the sample type of microphone audio through libswresample. make
 * checks both formats and sets up a context, which the converter then owns and frees. Each convert
 * call writes into one scratch buffer and returns a reference to it, so the result lasts only
 * until the next call. The context carries resampling state between calls, so the buffers of one
 * stream must go in order.
 */
#include "capture/encoding/SwrMicFormatConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <new>
#include <string>

#include "capture/CaptureCoreError.h"

namespace ruzovired {
namespace {

// These are the interleaved sample formats, not the planar ones, which is why convert passes a
// single data pointer each way.
AVSampleFormat sampleFormatOf(PcmFormat::SampleFormat format) {
    switch (format) {
        case PcmFormat::SampleFormat::float32:
            return AV_SAMPLE_FMT_FLT;
        case PcmFormat::SampleFormat::int16:
            return AV_SAMPLE_FMT_S16;
        case PcmFormat::SampleFormat::int32:
            return AV_SAMPLE_FMT_S32;
    }
    return AV_SAMPLE_FMT_NONE;
}

// The context takes rates as int, so a fractional rate such as 44100.5 is refused here rather than
// silently cut to 44100.
bool fitsResampler(const PcmFormat& format) {
    return format.isUsable() && format.sampleRate <= 1e6 &&
           std::floor(format.sampleRate) == format.sampleRate && format.channelCount <= 64;
}

// The caller owns the returned context and must release it with swr_free; null means setup failed.
SwrContext* makeContext(const PcmFormat& from, const PcmFormat& to) {
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, static_cast<int>(from.channelCount));
    av_channel_layout_default(&outLayout, static_cast<int>(to.channelCount));
    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(
        &context, &outLayout, sampleFormatOf(to.sampleFormat), static_cast<int>(to.sampleRate), &inLayout,
        sampleFormatOf(from.sampleFormat), static_cast<int>(from.sampleRate), 0, nullptr);
    // The context keeps its own copies of the layouts, so the local ones can go.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Downmixed channels are averaged, never summed past full scale.
    if (made >= 0 && context != nullptr) {
        av_opt_set_double(context, "rematrix_maxval", 1.0, 0);
    }
    // The option above has to be set before swr_init, which builds the mixing matrix from it.
    if (made < 0 || context == nullptr || swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    return context;
}

}  // namespace

std::unique_ptr<SwrMicFormatConverter> SwrMicFormatConverter::make(const PcmFormat& from,
                                                                   const PcmFormat& to) {
    if (!(from.sampleRate > 0) || !fitsResampler(from) || !fitsResampler(to)) {
        return nullptr;
    }
    SwrContext* context = makeContext(from, to);
    if (context == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<SwrMicFormatConverter>(new SwrMicFormatConverter(context, from, to));
}

// Takes ownership of the context. make has already refused a source rate of 0, so the ratio is
// finite.
SwrMicFormatConverter::SwrMicFormatConverter(SwrContext* context, const PcmFormat& from, const PcmFormat& to)
    : context_(context), from_(from), ratio_(to.sampleRate / from.sampleRate) {
    scratch_.format = to;
}

SwrMicFormatConverter::~SwrMicFormatConverter() {
    swr_free(&context_);
}

const PcmBuffer& SwrMicFormatConverter::convert(const PcmBuffer& buffer) {
    // Going from 48000 to 24000 Hz, 480 frames need 240 + 64 = 304 frames of room.
    const auto capacity =
        static_cast<std::uint32_t>(std::ceil(ratio_ * static_cast<double>(buffer.frameLength))) +
        headroomFrames;
    const std::size_t frameBytes = scratch_.format.bytesPerFrame();
    if (capacity > scratchCapacity_) {
        try {
            // The old storage is released first, so both blocks are never held together and no
            // stale samples are copied.
            scratch_.data = std::vector<std::uint8_t>();
            scratch_.data.reserve(static_cast<std::size_t>(capacity) * frameBytes);
        } catch (const std::bad_alloc&) {
            // The old block is gone, so a capacity of 0 makes the next call allocate again.
            scratchCapacity_ = 0;
            throw CaptureCoreError::missing("mic conversion buffer for " + std::to_string(capacity) +
                                            " frames");
        }
        scratchCapacity_ = capacity;
    }
    // swr_convert writes through a raw pointer, so the vector must span the full capacity again
    // after the previous call shrank it. The space is already reserved.
    scratch_.data.resize(static_cast<std::size_t>(scratchCapacity_) * frameBytes);
    scratch_.frameLength = 0;
    // Counts only whole frames present in data, even if frameLength claims more.
    const std::size_t inputFrames = std::min<std::size_t>(
        buffer.frameLength, buffer.data.size() / std::max<std::size_t>(1, from_.bytesPerFrame()));
    std::uint8_t* output = scratch_.data.data();
    const std::uint8_t* input = buffer.data.data();
    const int produced = swr_convert(context_, &output, static_cast<int>(scratchCapacity_), &input,
                                     static_cast<int>(inputFrames));
    // frameLength is already 0, so a failed call leaves an empty scratch buffer.
    if (produced < 0) {
        scratch_.data.clear();
        throw CaptureCoreError::mediaLibrary("swr_convert", produced);
    }
    scratch_.frameLength = static_cast<std::uint32_t>(produced);
    // The resampler may return fewer frames than there is room for; the size is cut to match,
    // while the storage stays for reuse.
    scratch_.data.resize(static_cast<std::size_t>(produced) * frameBytes);
    return scratch_;
}

}  // namespace ruzovired
