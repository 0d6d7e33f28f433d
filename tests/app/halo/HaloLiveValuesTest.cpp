/*
 * Checks how HaloLiveValues turns repeated pushes into change signals. One update carries the
 * elapsed time, the readings of both channels and the paused flag. The exact readings go to
 * levels(), while readings() holds a reduced form in which a level is 0 or 1, so its signal stays
 * quiet as a level merely moves. Tests count signals in LiveEmissions, often clearing the counters
 * after a first push to measure the next ones alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "halo/live/HaloLiveValues.h"

namespace ruzovired {
namespace {

struct LiveEmissions {
    int elapsed = 0;
    int readings = 0;
    int paused = 0;
    int levels = 0;
};

class LiveValues : public ::testing::Test {
  protected:
    void SetUp() override {
        QObject::connect(&live, &HaloLiveValues::elapsedSecondsChanged, [this] { ++emitted.elapsed; });
        QObject::connect(&live, &HaloLiveValues::readingsChanged, [this] { ++emitted.readings; });
        QObject::connect(&live, &HaloLiveValues::isPausedChanged, [this] { ++emitted.paused; });
        // The levels have a signal on an object of their own, so a listener there can follow the
        // meter without hearing the reduced readings.
        QObject::connect(&live.levels(), &HaloLevelValues::readingsChanged, [this] { ++emitted.levels; });
    }

    static VUMeterReadings levels(float me, float them) {
        return VUMeterReadings{ChannelReading::level(me), ChannelReading::level(them)};
    }

    HaloLiveValues live;
    LiveEmissions emitted;
};

TEST_F(LiveValues, TheSamePushTwiceEmitsNothingTheSecondTime) {
    live.update(12, levels(0.5F, 0.2F), false);
    const LiveEmissions first = emitted;
    EXPECT_EQ(first.elapsed, 1);
    EXPECT_EQ(first.readings, 1);
    EXPECT_EQ(first.paused, 0) << "false is the initial value";
    EXPECT_EQ(first.levels, 1);
    live.update(12, levels(0.5F, 0.2F), false);
    EXPECT_EQ(emitted.elapsed, first.elapsed);
    EXPECT_EQ(emitted.readings, first.readings);
    EXPECT_EQ(emitted.levels, first.levels);
}

TEST_F(LiveValues, ALevelOnlyChangeEmitsOnLevelsAlone) {
    live.update(1, levels(0.5F, 0.2F), false);
    emitted = {};
    // Both channels stay above zero, so the reduced form is (1, 1) before and after and only the
    // exact levels have changed.
    live.update(1, levels(0.7F, 0.01F), false);
    EXPECT_EQ(emitted.readings, 0);
    EXPECT_EQ(emitted.levels, 1);
    EXPECT_EQ(live.levels().readings(), levels(0.7F, 0.01F));
    EXPECT_EQ(live.readings(), levels(1, 1));
}

TEST_F(LiveValues, ASignalComingOrGoingEmitsTheReducedReadingsOnce) {
    live.update(1, levels(0, 0), false);
    emitted = {};
    // Crossing from 0 to 0.3 changes the reduced pair from (0, 0) to (1, 0), which is one signal.
    live.update(1, levels(0.3F, 0), false);
    EXPECT_EQ(emitted.readings, 1);
    EXPECT_EQ(live.readings(), levels(1, 0));
    // Silent and level 0 are different readings, so this counts as a change although neither
    // carries a level above zero.
    live.update(1, VUMeterReadings{ChannelReading::silent(), ChannelReading::level(0)}, false);
    EXPECT_EQ(emitted.readings, 2);
    // Missing values are a state of their own: elapsed goes from 1 to empty and signals for the
    // first time since the counters were cleared, and both sets of readings become empty.
    live.update(std::nullopt, std::nullopt, true);
    EXPECT_EQ(emitted.readings, 3);
    EXPECT_EQ(emitted.elapsed, 1);
    EXPECT_EQ(emitted.paused, 1);
    EXPECT_FALSE(live.readings());
    EXPECT_FALSE(live.levels().readings());
}

TEST(LiveReduction, EachChannelIsReducedOnItsOwn) {
    struct Case {
        const char* name;
        ChannelReading reading;
        ChannelReading reduced;
    };
    const std::vector<Case> cases = {
        {"a faint level lights a step", ChannelReading::level(0.0001F), ChannelReading::level(1)},
        {"zero", ChannelReading::level(0), ChannelReading::level(0)},
        {"negative", ChannelReading::level(-1), ChannelReading::level(0)},
        {"unavailable", ChannelReading::unavailable(), ChannelReading::unavailable()},
        {"silent", ChannelReading::silent(), ChannelReading::silent()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second channel is held at silent, so a reduction that mixed the channels would show
        // in reduced.them.
        const auto reduced = HaloLiveValues::reduced(VUMeterReadings{c.reading, ChannelReading::silent()});
        EXPECT_EQ(reduced.me, c.reduced);
        EXPECT_EQ(reduced.them, ChannelReading::silent());
    }
}

}  // namespace
}  // namespace ruzovired
