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
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AudioBench.h"
#include "library/AdtsPcmDecoder.h"

extern "C" {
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

// The recording's channel, decoded to 48 kHz float samples.
std::vector<float> decodedChannel(const std::string& path) {
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    std::vector<float> samples = ruzovired::AdtsPcmDecoder::decode(bytes, ruzovired::bench::kRate);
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
