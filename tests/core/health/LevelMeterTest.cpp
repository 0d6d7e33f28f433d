/*
 * Tests the numbers behind a two-channel level meter and the text for elapsed time. A model turns
 * pairs of peaks into readings at a limited rate, and a scale turns a reading into decibels, a
 * fraction from 0 to 1 and a count of lit bars from 0 to 4. Time is passed in as an argument, so
 * the rate limit is tested without a clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "health/ChannelLevelScale.h"
#include "health/ElapsedFormatter.h"
#include "health/VUMeterModel.h"

namespace ruzovired {
namespace {

// Turns decibels back into a linear peak: 0 dB gives 1, -20 dB gives 0.1 and 6 dB gives about 2,
// which is above full scale.
float peakAtDecibels(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

TEST(VUMeterModelTest, ThrottlesToTwentyReadingsPerSecondWithoutMovingTheLastReading) {
    VUMeterModel model;
    const ChannelLevelSnapshot snapshot{0.5F, 0.5F, true};
    EXPECT_TRUE(model.ingest(snapshot, 10.0));
    // Readings must be 0.05 s apart, counted from the last accepted one: 49 ms is refused and 50
    // ms passes.
    EXPECT_FALSE(model.ingest(snapshot, 10.049));
    EXPECT_TRUE(model.ingest(snapshot, 10.05));

    // A steady stream every 0.03 s: a throttled call leaves the last reading where it was.
    VUMeterModel steady;
    std::vector<int> emittedAt;
    for (int i = 0; i <= 8; ++i) {
        // The call at 0.03 is refused and the one at 0.06 accepted. If refused calls moved the
        // mark, each gap would stay 0.03 and nothing after the first would pass.
        if (steady.ingest(snapshot, i * 0.03)) {
            emittedAt.push_back(i * 3);  // hundredths of a second
        }
    }
    EXPECT_EQ(emittedAt, (std::vector<int>{0, 6, 12, 18, 24}));
}

TEST(VUMeterModelTest, ReadsSilenceBelowTheFloorAndNothingWhileCaptureIsStopped) {
    VUMeterModel model;
    // The floor itself counts as sound: 0.0009 reads as silent, while 0.001 keeps its level.
    const auto readings = model.ingest({0.0009F, 0.001F, true}, 0);
    ASSERT_TRUE(readings);
    EXPECT_EQ(readings->me, ChannelReading::silent());
    EXPECT_EQ(readings->them, ChannelReading::level(0.001F));

    // A second later, so the rate limit plays no part. The loud peaks are ignored because the
    // capture flag is false.
    const auto stopped = model.ingest({0.9F, 0.9F, false}, 1);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->me, ChannelReading::unavailable());
    EXPECT_EQ(stopped->them, ChannelReading::unavailable());
}

struct StepCase {
    double db;
    int step;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.db << " dB";
}

class ChannelLevelStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(ChannelLevelStepTest, LightsBarsByTheBoundaries) {
    EXPECT_EQ(ChannelLevelScale::step(ChannelReading::level(peakAtDecibels(GetParam().db))), GetParam().step)
        << GetParam().db << " dB";
}

// The bars change at -45, -30 and -15 dB. The cases keep 0.1 dB away on either side, so rounding
// in the float peak cannot tip them over.
INSTANTIATE_TEST_SUITE_P(Boundaries, ChannelLevelStepTest,
                         ::testing::Values(StepCase{-59.9, 1}, StepCase{-45.1, 1}, StepCase{-44.9, 2},
                                           StepCase{-30.1, 2}, StepCase{-29.9, 3}, StepCase{-15.1, 3},
                                           StepCase{-14.9, 4}, StepCase{0, 4}, StepCase{6, 4}),
                         [](const auto& info) {
                             // Test names cannot hold a minus sign or a dot, so -59.9 becomes
                             // "minus599tenthsDB".
                             const long tenths = std::lround(info.param.db * 10);
                             return (tenths < 0 ? "minus" : "plus") + std::to_string(std::labs(tenths)) +
                                    "tenthsDB";
                         });

TEST(ChannelLevelScaleTest, ReadingsWithoutAPositiveLevelShowNothing) {
    for (const auto& reading : {ChannelReading::unavailable(), ChannelReading::silent(),
                                ChannelReading::level(0), ChannelReading::level(-0.5F)}) {
        EXPECT_EQ(ChannelLevelScale::decibels(reading), std::nullopt);
        EXPECT_EQ(ChannelLevelScale::fraction(reading), 0);
        EXPECT_EQ(ChannelLevelScale::step(reading), 0);
    }
}

TEST(ChannelLevelScaleTest, ClampsDecibelsAndFractionsToTheMeter) {
    EXPECT_NEAR(*ChannelLevelScale::decibels(ChannelReading::level(0.001F)), -60, 1e-4);
    // 0.001 as a float is not exact and lands a hair off -60 dB, so the fraction is checked
    // against a small range instead of 0.
    const double quiet = ChannelLevelScale::fraction(ChannelReading::level(0.001F));
    EXPECT_GE(quiet, 0);
    EXPECT_LT(quiet, 0.001);
    EXPECT_EQ(ChannelLevelScale::step(ChannelReading::level(0.001F)), 1);
    // This peak is -100 dB before clamping. It is held at -60 and still lights one bar, because
    // the level is positive.
    EXPECT_EQ(ChannelLevelScale::decibels(ChannelReading::level(0.00001F)), -60);
    EXPECT_EQ(ChannelLevelScale::step(ChannelReading::level(0.00001F)), 1);

    EXPECT_EQ(ChannelLevelScale::decibels(ChannelReading::level(1.0F)), 0);
    EXPECT_EQ(ChannelLevelScale::fraction(ChannelReading::level(1.0F)), 1);
    EXPECT_EQ(ChannelLevelScale::decibels(ChannelReading::level(3.0F)), 0);
    EXPECT_EQ(ChannelLevelScale::fraction(ChannelReading::level(3.0F)), 1);
    EXPECT_NEAR(ChannelLevelScale::fraction(ChannelReading::level(peakAtDecibels(-30))), 0.5, 1e-6);
}

TEST(ChannelLevelScaleTest, CombinedStepIsTheLouderChannel) {
    EXPECT_EQ(ChannelLevelScale::combinedStep({ChannelReading::silent(), ChannelReading::level(0.5F)}), 4);
    // -40 dB lies between -45 and -30 and lights two bars; the unavailable channel counts as 0.
    EXPECT_EQ(ChannelLevelScale::combinedStep(
                  {ChannelReading::level(peakAtDecibels(-40)), ChannelReading::unavailable()}),
              2);
    EXPECT_EQ(ChannelLevelScale::combinedStep({ChannelReading::unavailable(), ChannelReading::silent()}), 0);
}

TEST(ElapsedFormatterTest, WritesMinutesBelowAnHourAndHoursFromThere) {
    // Negative times are shown as zero, and hours are neither padded nor wrapped at a day: 360,061
    // s is 100 hours, 1 minute and 1 second.
    const std::vector<std::pair<long, std::string>> cases{
        {0, "0:00"},       {59, "0:59"},        {61, "1:01"}, {3599, "59:59"},
        {3600, "1:00:00"}, {36000, "10:00:00"}, {-5, "0:00"}, {360000 + 61, "100:01:01"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(ElapsedFormatter::string(seconds), text) << seconds;
    }
}

}  // namespace
}  // namespace ruzovired
