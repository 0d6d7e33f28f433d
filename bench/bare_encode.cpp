// The reference of bench/app_session.sh: the processor time two bare libavcodec "aac" encoders, with
// the settings the application's encoder uses, take for SECONDS of audio per channel, fed in the
// 100 ms chunks the capture delivers. Prints the least of three runs; the generation or the decoding
// of the audio is not counted. Given the recording's two channels as ADTS AAC files (the uploads of
// the session's recording), it encodes that audio, decoded, instead of the generated tones: the
// encoder's cost depends on what it is given.
//
// With --real-time each chunk goes in when a capture would hand it over, 100 ms after the one
// before, and the least of two runs is printed: the encoders then work in short bursts between
// sleeps, as the application's do, which costs more processor time than encoding in one go.
//
//   bare_encode [--real-time] SECONDS [ME.aac THEM.aac]

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AudioBench.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Decoded frames of one packet (or of the decoder's tail, for none) appended to `samples`.
void receiveFrames(AVCodecContext* decoder, AVFrame* frame, std::vector<float>& samples) {
    while (avcodec_receive_frame(decoder, frame) == 0) {
        if (frame->format != AV_SAMPLE_FMT_FLTP || frame->sample_rate != ruzovired::bench::kRate) {
            throw std::runtime_error("the recording is not 48 kHz float audio");
        }
        const auto* first = reinterpret_cast<const float*>(frame->data[0]);
        samples.insert(samples.end(), first, first + frame->nb_samples);
        av_frame_unref(frame);
    }
}

// The decoder's pieces, each freed with its own call.
struct ParserClose {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct ContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// The first channel of an ADTS AAC file, decoded to 48 kHz float samples.
std::vector<float> decodedChannel(const std::string& path) {
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    const std::unique_ptr<AVCodecParserContext, ParserClose> parser(av_parser_init(AV_CODEC_ID_AAC));
    const std::unique_ptr<AVCodecContext, ContextFree> decoder(avcodec_alloc_context3(codec));
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!parser || !decoder || !packet || !frame || avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        throw std::runtime_error("no aac decoder");
    }
    std::vector<float> samples;
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    // A last call with no input hands over the parser's last packet.
    for (bool last = false; !last;) {
        last = left == 0;
        const int used =
            av_parser_parse2(parser.get(), decoder.get(), &packet->data, &packet->size, last ? nullptr : data,
                             static_cast<int>(left), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        data += used;
        left -= static_cast<std::size_t>(used);
        if (packet->size > 0 && avcodec_send_packet(decoder.get(), packet.get()) == 0) {
            receiveFrames(decoder.get(), frame.get(), samples);
        }
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receiveFrames(decoder.get(), frame.get(), samples);
    if (samples.size() < ruzovired::bench::kChunkFrames) {
        throw std::runtime_error(path + " holds less than one chunk of audio");
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const bool realTime = !arguments.empty() && arguments.front() == "--real-time";
    if (realTime) {
        arguments.erase(arguments.begin());
    }
    double seconds = 0;
    const std::string_view given = arguments.size() == 1 || arguments.size() == 3 ? arguments.front() : "";
    const auto parsed = std::from_chars(given.data(), given.data() + given.size(), seconds);
    if (given.empty() || parsed.ec != std::errc() || parsed.ptr != given.data() + given.size() ||
        seconds <= 0 || seconds > 3600) {
        std::fprintf(
            stderr,
            "usage: bare_encode [--real-time] SECONDS [ME.aac THEM.aac] (SECONDS of audio per channel, "
            "above 0, at most 3600)\n");
        return 2;
    }
    // The encoder's closing statistics would only clutter the one line the script reads.
    av_log_set_level(AV_LOG_ERROR);
    std::vector<float> me = ruzovired::bench::pools().me;
    std::vector<float> them = ruzovired::bench::pools().them;
    const bool recorded = arguments.size() == 3;
    if (recorded) {
        try {
            me = decodedChannel(std::string(arguments[1]));
            them = decodedChannel(std::string(arguments[2]));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bare_encode: %s\n", error.what());
            return 1;
        }
    }
    const auto pace = realTime ? ruzovired::bench::Pace::realTime : ruzovired::bench::Pace::asFastAsTheyGo;
    double least = 0;
    for (int run = 0; run < (realTime ? 2 : 3); ++run) {
        const double started = processSeconds();
        ruzovired::bench::encodeBare(seconds, me, them, pace);
        const double taken = processSeconds() - started;
        least = run == 0 ? taken : std::min(least, taken);
    }
    std::printf("bare-encode: %.3f s of processor time for %.2f s of audio, two channels%s%s\n", least,
                seconds, recorded ? ", of the recording" : "", realTime ? ", at real time" : "");
    return 0;
}
