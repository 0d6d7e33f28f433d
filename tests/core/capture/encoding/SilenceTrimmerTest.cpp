/*
 * Checks how a list of window peaks is turned into a plan of stretches to keep. Long runs of
 * silent windows are cut, leaving a pad of silence next to the sound, and the result is an
 * OffsetMap in seconds. A table of envelopes drives one parameterized test that compares segments
 * within a small tolerance; a last test covers empty and wholly silent input and the totals
 * derived from the map.
 */
#include "capture/encoding/SilenceTrimmer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ruzovired {
namespace {

constexpr float kLoud = 0.5F;
constexpr float kSilent = 0.0F;

// Runs of (count, peak) laid end to end.
std::vector<float> windows(std::initializer_list<std::pair<int, float>> runs) {
    std::vector<float> peaks;
    for (const auto& [count, peak] : runs) {
        peaks.insert(peaks.end(), static_cast<std::size_t>(count), peak);
    }
    return peaks;
}

struct PlanCase {
    const char* name;
    std::vector<float> peaks;
    std::vector<RetainedSegment> segments;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in messages, where
// it would otherwise dump the struct's raw bytes.
void PrintTo(const PlanCase& c, std::ostream* out) {
    *out << c.name;
}

class SilenceTrimmerPlans : public ::testing::TestWithParam<PlanCase> {};

// Window 0.05 s with the upload's settings: pads of 5 windows, runs longer than 40 windows cut.
TEST_P(SilenceTrimmerPlans, CutsOnlySilenceLongerThanTheMinimumAndKeepsPads) {
    const SilenceTrimmer trimmer(SilenceTrimmer::Config{0.001F, 2, 0.25});
    const auto map = trimmer.plan(GetParam().peaks, 0.05);
    // Stops the test on a differing count, so the loop cannot index past the expected segments.
    ASSERT_EQ(map.segments.size(), GetParam().segments.size());
    for (std::size_t i = 0; i < map.segments.size(); ++i) {
        EXPECT_NEAR(map.segments[i].sourceStart, GetParam().segments[i].sourceStart, 1e-9) << i;
        EXPECT_NEAR(map.segments[i].trimmedStart, GetParam().segments[i].trimmedStart, 1e-9) << i;
        EXPECT_NEAR(map.segments[i].duration, GetParam().segments[i].duration, 1e-9) << i;
    }
    EXPECT_NEAR(map.sourceDuration, 0.05 * static_cast<double>(GetParam().peaks.size()), 1e-9);
}

// With a gap of 60, silence fills windows 20 to 80; five are kept at either side, so the cut runs
// from window 25 (1.25 s) to 75 (3.75 s). A gap of 41 resumes at window 56, or 2.8 s, while
// exactly 40 is left whole. Leading and trailing silence keep a pad only on the side that touches
// sound. A peak equal to the threshold is not silent, and a NaN splits 60 silent windows into runs
// of 30 and 29, both too short to cut.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, SilenceTrimmerPlans,
    ::testing::Values(
        PlanCase{"gap_of_60",
                 windows({{20, kLoud}, {60, kSilent}, {20, kLoud}}),
                 {{0, 0, 1.25}, {3.75, 1.25, 1.25}}},
        PlanCase{"gap_of_40_stays", windows({{20, kLoud}, {40, kSilent}, {20, kLoud}}), {{0, 0, 4}}},
        PlanCase{"gap_of_41",
                 windows({{20, kLoud}, {41, kSilent}, {20, kLoud}}),
                 {{0, 0, 1.25}, {2.8, 1.25, 1.25}}},
        PlanCase{"leading_silence", windows({{50, kSilent}, {50, kLoud}}), {{2.25, 0, 2.75}}},
        PlanCase{"trailing_silence", windows({{50, kLoud}, {50, kSilent}}), {{0, 0, 2.75}}},
        PlanCase{"all_silent", windows({{100, kSilent}}), {}},
        PlanCase{"threshold_is_not_silent", windows({{20, kLoud}, {60, 0.001F}, {20, kLoud}}), {{0, 0, 5}}},
        PlanCase{"nan_is_not_silent",
                 windows({{20, kLoud},
                          {30, kSilent},
                          {1, std::numeric_limits<float>::quiet_NaN()},
                          {29, kSilent},
                          {20, kLoud}}),
                 {{0, 0, 5}}},
        PlanCase{"short_trailing_silence", windows({{50, kLoud}, {41, kSilent}}), {{0, 0, 2.75}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SilenceTrimmer, NoPeaksPlanNothingAndAWholeSilentChannelRetainsNothing) {
    const SilenceTrimmer trimmer(SilenceTrimmer::Config{0.001F, 2, 0.25});
    // Without peaks there is no source duration either, so the plan equals the default map; a
    // silent channel below still reports its 5 s.
    EXPECT_EQ(trimmer.plan({}, 0.05), OffsetMap{});
    const auto silent = trimmer.plan(windows({{100, kSilent}}), 0.05);
    EXPECT_TRUE(silent.isSilent());
    EXPECT_NEAR(silent.sourceDuration, 5, 1e-9);
    EXPECT_NEAR(silent.removedDuration(), 5, 1e-9);
    // Of 100 windows the cut removes 50: the 60 silent ones less two pads of 5.
    const auto half = trimmer.plan(windows({{20, kLoud}, {60, kSilent}, {20, kLoud}}), 0.05);
    EXPECT_NEAR(half.retainedDuration(), 2.5, 1e-9);
    EXPECT_NEAR(half.retainedFraction(), 0.5, 1e-9);
}

}  // namespace
}  // namespace ruzovired
