// The reference of bench/app_session.sh: the processor time two bare libavcodec "aac" encoders, with
// the settings the application's encoder uses, take for SECONDS of audio per channel, fed in the
// 100 ms chunks the capture delivers. Prints the least of three runs; the generation of the audio
// is not counted.
//
//   bare_encode SECONDS

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "AudioBench.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    const std::string_view given = argc == 2 ? argv[1] : "";
    const auto parsed = std::from_chars(given.data(), given.data() + given.size(), seconds);
    if (given.empty() || parsed.ec != std::errc() || parsed.ptr != given.data() + given.size() ||
        seconds <= 0 || seconds > 3600) {
        std::fprintf(stderr, "usage: bare_encode SECONDS (of audio per channel, above 0, at most 3600)\n");
        return 2;
    }
    // The encoder's closing statistics would only clutter the one line the script reads.
    av_log_set_level(AV_LOG_ERROR);
    ruzovired::bench::pools();
    double least = 0;
    for (int run = 0; run < 3; ++run) {
        const double started = processSeconds();
        ruzovired::bench::encodeBare(seconds);
        const double taken = processSeconds() - started;
        least = run == 0 ? taken : std::min(least, taken);
    }
    std::printf("bare-encode: %.3f s of processor time for %.2f s of audio, two channels\n", least, seconds);
    return 0;
}
