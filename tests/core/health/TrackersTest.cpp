#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "health/ASRReachabilityHold.h"
#include "health/CallAudioPaceTracker.h"
#include "health/RetapHealthTracker.h"
#include "health/doubles/CountingASRProbe.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

using R = HealthReason;

// Feeds a pace tracker frames at a steady rate and reports when it first raised.
class PaceTest : public ::testing::Test {
  protected:
    // Ticks every quarter second (exact in binary), time going on from where the previous call
    // stopped; the result counts from this call's start.
    std::optional<double> firstRaiseFeeding(double framesPerSecond, double seconds) {
        const int quarters = static_cast<int>(std::lround(seconds * 4));
        std::optional<double> raisedAt;
        for (int quarter = 0; quarter <= quarters && !raisedAt; ++quarter) {
            clock->setT(origin + quarter * 0.25);
            tracker.noteFrames(static_cast<std::uint64_t>(framesPerSecond / 4));
            tracker.tick();
            if (!tracker.activeReasons().empty()) {
                raisedAt = quarter * 0.25;
            }
        }
        origin += (quarters + 1) * 0.25;
        return raisedAt;
    }

    double origin = 100;

    std::shared_ptr<ManualHealthClock> clock = std::make_shared<ManualHealthClock>(100);
    CallAudioPaceTracker tracker{clock};
};

struct PaceCase {
    const char* name;
    std::optional<double> nominal;
    double actual;
    std::optional<double> raisedAt;
};

void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}

class PaceRateTest : public PaceTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PaceRateTest, RaisesOnlyAfterTwoBadComparisonsInARow) {
    tracker.reset(GetParam().nominal);
    EXPECT_EQ(firstRaiseFeeding(GetParam().actual, 60), GetParam().raisedAt);
}

INSTANTIATE_TEST_SUITE_P(Rates, PaceRateTest,
                         ::testing::Values(PaceCase{"onPace", 48000, 48000, std::nullopt},
                                           // 6 % slow: bad at about 5 s and 7.5 s, raised at the second
                                           PaceCase{"sixPercentSlow", 48000, 45000, 7.5},
                                           // 4 % slow: inside the tolerance
                                           PaceCase{"fourPercentSlow", 48000, 46000, std::nullopt},
                                           PaceCase{"sixPercentFast", 48000, 51000, 7.5},
                                           // no rate, or 0: the tracker never compares
                                           PaceCase{"noRate", std::nullopt, 1000, std::nullopt},
                                           PaceCase{"zeroRate", 0, 1000, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaceTest, OneGoodComparisonLowersTheReasonAndResetsTheCount) {
    tracker.reset(1000);
    const auto tickAt = [&](double t, std::uint64_t frames) {
        clock->setT(t);
        tracker.noteFrames(frames);
        tracker.tick();
    };
    tickAt(0, 1);       // first mark at 0
    tickAt(2.5, 2499);  // second mark: 2500 frames
    tickAt(5, 4000);    // 6500 over 5 s: bad (1)
    tickAt(7.5, 2500);  // 6500 over 5 s: bad (2), raised
    EXPECT_EQ(tracker.activeReasons(), std::vector<R>{R::callAudioOutOfStep});
    tickAt(10, 2500);  // 5000 over 5 s: good
    EXPECT_TRUE(tracker.activeReasons().empty());
    tickAt(12.5, 4000);  // 6500: bad (1) only
    EXPECT_TRUE(tracker.activeReasons().empty());
}

TEST_F(PaceTest, NoMarksBeforeTheFirstFramesAndRestartForgetsTheWindow) {
    tracker.reset(48000);
    EXPECT_EQ(firstRaiseFeeding(0, 100), std::nullopt);
    // The first frames start the window only now: the second bad comparison comes 7.5 s later.
    EXPECT_EQ(firstRaiseFeeding(10, 7.25), std::nullopt);
    // One bad comparison is on the count; a restart forgets it with the marks.
    tracker.restartWindow();
    EXPECT_EQ(firstRaiseFeeding(10, 7.5), 7.5);
}

TEST(RetapHealthTrackerTest, RetappingClearsAfterTenSecondsOrWhenCallAudioIsHeard) {
    auto clock = std::make_shared<ManualHealthClock>(50);
    RetapHealthTracker tracker(clock);
    tracker.noteRetappingStarted();
    clock->setT(59.9);
    tracker.tick();
    tracker.noteSystemBuffer(0.0009F);
    EXPECT_EQ(tracker.activeReasons(), std::vector<R>{R::retappingOutputDevice});
    clock->setT(60);
    tracker.tick();
    EXPECT_TRUE(tracker.activeReasons().empty());

    tracker.noteRetappingStarted();
    tracker.noteSystemBuffer(0.001F);
    EXPECT_TRUE(tracker.activeReasons().empty());
}

TEST(RetapHealthTrackerTest, FailureIsStickyUntilARebuildSucceeds) {
    auto clock = std::make_shared<ManualHealthClock>(0);
    RetapHealthTracker tracker(clock);
    tracker.noteRetappingStarted();
    tracker.noteRetapFailed();
    EXPECT_EQ(tracker.activeReasons(), std::vector<R>{R::systemChannelUnavailable});
    clock->setT(1000);
    tracker.tick();
    tracker.noteRetappingStarted();
    EXPECT_EQ(tracker.activeReasons(),
              (std::vector<R>{R::retappingOutputDevice, R::systemChannelUnavailable}));
    tracker.noteRetapSucceeded();
    // The re-tap itself still clears by time or by sound.
    EXPECT_EQ(tracker.activeReasons(), std::vector<R>{R::retappingOutputDevice});
    tracker.reset();
    EXPECT_TRUE(tracker.activeReasons().empty());
}

TEST(ASRReachabilityHoldTest, HoldsASuccessForAMinute) {
    auto clock = std::make_shared<ManualHealthClock>(10);
    auto probe = std::make_shared<CountingASRProbe>();
    ASRReachabilityHold hold(probe, clock);
    EXPECT_EQ(hold.refresh(), (ASRReachabilityHold::Result{true, false, true}));
    probe->setReachable(false);
    clock->setT(40);
    EXPECT_EQ(hold.refresh(), (ASRReachabilityHold::Result{true, false, false}));
    clock->setT(70);
    EXPECT_TRUE(hold.refresh().inHold);
    clock->setT(71);
    EXPECT_FALSE(hold.refresh().inHold);
    EXPECT_EQ(probe->probeCount(), 4);
}

TEST(ASRReachabilityHoldTest, NeverReachedIsNotInHoldAndSlownessIsAboveTwoSeconds) {
    auto clock = std::make_shared<ManualHealthClock>(0);
    auto probe = std::make_shared<CountingASRProbe>();
    probe->setReachable(false);
    ASRReachabilityHold hold(probe, clock);
    EXPECT_FALSE(hold.refresh().inHold);
    probe->setLatencySeconds(2);
    EXPECT_FALSE(hold.refresh().slow);
    probe->setLatencySeconds(2.01);
    EXPECT_TRUE(hold.refresh().slow);
}

}  // namespace
}  // namespace ruzovired
