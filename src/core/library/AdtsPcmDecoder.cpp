/*
 * Walks the stream one ADTS frame at a time, copies each into a packet and sends it to the
 * decoder. Every decoded frame passes through a resampler that appends mono floats to one growing
 * vector. The resampler is built from the first decoded frame, because the input format is not
 * known earlier. At the end the decoder is flushed before the resampler, since its last frames
 * still have to pass through the conversion.
 */
#include "library/AdtsPcmDecoder.h"

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace ruzovired {

namespace {

// The FFmpeg free functions take the address of a pointer so that they can null it; the by-value
// parameter supplies that address.
struct AdtsCodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(SwrContext* context) const { swr_free(&context); }
};

[[noreturn]] void adtsRefuse(const std::string& why) {
    throw std::runtime_error("audio does not decode: " + why);
}

// The length of the ADTS frame at the start of the bytes; 0 when they do not start one.
std::size_t adtsFrameLength(std::span<const std::uint8_t> bytes) {
    // Seven bytes is the shortest ADTS header. The mask keeps the sync and layer bits and ignores
    // the version and checksum bits, so a second byte of 0xF1 or 0xF9 passes.
    if (bytes.size() < 7 || bytes[0] != 0xFF || (bytes[1] & 0xF6) != 0xF0) {
        return 0;
    }
    // The 13-bit length, header included, is spread over three bytes: with low bits 0, then 0x2E
    // and 0x60, it is 46 * 8 + 3 = 371.
    const std::size_t length = ((bytes[3] & 0x03U) << 11U) | (static_cast<std::size_t>(bytes[4]) << 3U) |
                               (static_cast<std::size_t>(bytes[5]) >> 5U);
    // A length shorter than the header or running past the remaining bytes counts as no frame, so
    // a cut-off last frame is not decoded.
    return length >= 7 && length <= bytes.size() ? length : 0;
}

class AdtsResampler {
  public:
    AdtsResampler(AVFrame& frame, int sampleRate) : rate_(sampleRate) {
        AVChannelLayout mono;
        av_channel_layout_default(&mono, 1);
        SwrContext* made = nullptr;
        const int result =
            swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_FLT, sampleRate, &frame.ch_layout,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&mono);
        // Ownership is taken before the check, so the context is freed even when the refusal below
        // throws.
        context_.reset(made);
        if (result < 0 || made == nullptr || swr_init(made) < 0) {
            adtsRefuse("no resampler");
        }
        inputRate_ = frame.sample_rate;
    }

    // Appends the converted frame to out; a null frame instead draws out the samples the resampler
    // still holds back.
    void convert(const AVFrame* frame, std::vector<float>& out) {
        const int inSamples = frame == nullptr ? 0 : frame->nb_samples;
        // Room for the held-back and new samples at the output rate, rounded up: 1024 samples from
        // 48000 to 16000 with no delay need 342.
        const int room = static_cast<int>(av_rescale_rnd(
            swr_get_delay(context_.get(), inputRate_) + inSamples, rate_, inputRate_, AV_ROUND_UP));
        const auto start = out.size();
        out.resize(start + static_cast<std::size_t>(room));
        auto* target = reinterpret_cast<std::uint8_t*>(out.data() + start);
        const int made = swr_convert(
            context_.get(), &target, room,
            frame == nullptr ? nullptr : const_cast<const std::uint8_t**>(frame->extended_data), inSamples);
        // Trims to what was really written; a negative error code becomes 0 rather than a huge
        // size.
        out.resize(start + static_cast<std::size_t>(std::max(made, 0)));
    }

  private:
    std::unique_ptr<SwrContext, AdtsCodecCloser> context_;
    int rate_;
    int inputRate_ = 0;
};

}  // namespace

std::vector<float> AdtsPcmDecoder::decode(std::span<const std::uint8_t> adts, int sampleRate) {
    const AVCodec* codec = avcodec_find_decoder_by_name("aac");
    if (codec == nullptr) {
        adtsRefuse("no aac decoder");
    }
    std::unique_ptr<AVCodecContext, AdtsCodecCloser> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVPacket, AdtsCodecCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, AdtsCodecCloser> frame(av_frame_alloc());
    if (!context || !packet || !frame || avcodec_open2(context.get(), codec, nullptr) < 0) {
        adtsRefuse("the decoder does not open");
    }
    std::unique_ptr<AdtsResampler> resampler;
    std::vector<float> samples;
    const auto drain = [&] {
        // Ends at any non-zero result, which includes the decoder merely wanting more input.
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            if (!resampler) {
                resampler = std::make_unique<AdtsResampler>(*frame, sampleRate);
            }
            resampler->convert(frame.get(), samples);
            av_frame_unref(frame.get());
        }
    };
    std::size_t offset = 0;
    while (offset < adts.size()) {
        const auto length = adtsFrameLength(adts.subspan(offset));
        // Decoding stops at the first bytes that start no whole frame and keeps the samples
        // gathered so far.
        if (length == 0) {
            break;
        }
        if (av_new_packet(packet.get(), static_cast<int>(length)) < 0) {
            adtsRefuse("out of memory");
        }
        std::copy_n(adts.begin() + static_cast<std::ptrdiff_t>(offset), length, packet->data);
        const int sent = avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        // A frame with invalid data is skipped and the stream goes on; other errors end the
        // decoding.
        if (sent < 0 && sent != AVERROR_INVALIDDATA) {
            adtsRefuse("the decoder refused a frame");
        }
        drain();
        offset += length;
    }
    // A null packet marks the end of input and makes the decoder release the frames it has
    // delayed.
    avcodec_send_packet(context.get(), nullptr);
    drain();
    if (!resampler) {
        adtsRefuse("no frame decoded");
    }
    resampler->convert(nullptr, samples);
    return samples;
}

}  // namespace ruzovired
