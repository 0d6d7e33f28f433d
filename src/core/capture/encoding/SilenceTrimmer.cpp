/*
 * Turns a channel's window peaks into an OffsetMap that leaves out long silences. plan starts with
 * every window kept and scans for runs of silent ones, cutRun clears the middle of each run that
 * is long enough, and segmentsOf joins the windows still kept into segments. Work is done in whole
 * window indexes, and seconds return only in the last step.
 */
#include "capture/encoding/SilenceTrimmer.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ruzovired {
namespace {

// The configured times as window counts. With the default config and 0.25 s windows, padWindows is
// 1 and minWindows is 8.
struct RunBounds {
    std::int64_t padWindows;
    std::int64_t minWindows;
};

void removeWindows(std::vector<bool>& kept, std::int64_t start, std::int64_t end) {
    for (std::int64_t index = start; index < end; ++index) {
        kept[static_cast<std::size_t>(index)] = false;
    }
}

// A run of silence from `start` to `end` − 1; `atEnd` when the peaks end inside it.
void cutRun(std::vector<bool>& kept, std::int64_t start, std::int64_t end, bool atEnd,
            const RunBounds& bounds) {
    // With minWindows 8, a run of 8 windows stays whole and one of 9 is cut.
    if (end - start < bounds.minWindows + 1) {
        return;
    }
    // Padding is left only where sound adjoins the run, so none at the start or end of the
    // channel. With a pad of 1, a run from 10 to 20 loses windows 11 to 18.
    const std::int64_t from = start == 0 ? 0 : start + bounds.padWindows;
    const std::int64_t to = atEnd ? end : end - bounds.padWindows;
    // A pad wide enough to cover the whole run leaves nothing to cut.
    if (from < to) {
        removeWindows(kept, from, to);
    }
}

OffsetMap segmentsOf(const std::vector<bool>& kept, double windowDuration) {
    OffsetMap map;
    double trimmed = 0;
    const auto count = static_cast<std::int64_t>(kept.size());
    std::int64_t index = 0;
    while (index < count) {
        if (!kept[static_cast<std::size_t>(index)]) {
            ++index;
            continue;
        }
        const std::int64_t first = index;
        while (index < count && kept[static_cast<std::size_t>(index)]) {
            ++index;
        }
        const double duration = windowDuration * static_cast<double>(index - first);
        // With 0.25 s windows, kept windows 0–3 and 8–9 give {0, 0, 1} and {2, 1, 0.5}.
        map.segments.push_back({windowDuration * static_cast<double>(first), trimmed, duration});
        trimmed += duration;
    }
    map.sourceDuration = windowDuration * static_cast<double>(count);
    return map;
}

}  // namespace

OffsetMap SilenceTrimmer::plan(std::span<const float> windowPeaks, double windowDuration) const {
    if (windowPeaks.empty()) {
        return OffsetMap{};
    }
    // The pad rounds up, so it is never shorter than configured; the minimum rounds down to whole
    // windows.
    const RunBounds bounds{static_cast<std::int64_t>(std::ceil(config.pad / windowDuration)),
                           static_cast<std::int64_t>(std::floor(config.minSilenceDuration / windowDuration))};
    std::vector<bool> kept(windowPeaks.size(), true);
    // −1 means no silent run is open.
    std::int64_t runStart = -1;
    const auto count = static_cast<std::int64_t>(windowPeaks.size());
    for (std::int64_t index = 0; index < count; ++index) {
        // A peak that is not a number compares false and so is never silent.
        const bool silent = windowPeaks[static_cast<std::size_t>(index)] < config.silencePeak;
        if (silent && runStart < 0) {
            runStart = index;
        } else if (!silent && runStart >= 0) {
            cutRun(kept, runStart, index, false, bounds);
            runStart = -1;
        }
    }
    // A run still open when the peaks end has no sound after it to close it in the loop.
    if (runStart >= 0) {
        cutRun(kept, runStart, count, true, bounds);
    }
    return segmentsOf(kept, windowDuration);
}

}  // namespace ruzovired
