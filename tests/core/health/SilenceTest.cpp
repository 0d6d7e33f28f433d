/*
 * Tests the three steps from silence to a message. SilentChannelWatchdog times the silence of each
 * channel and raises or drops reasons, SilentChannelAlerter turns reasons in successive states
 * into one alert per channel and episode, and BothSilentEscalator sends notices while both
 * channels stay silent. Time comes from a manual clock or as an argument, so minutes of silence
 * pass at once. The watchdog and the escalator both depend on being called repeatedly, because
 * they act only when observe is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/BothSilentEscalator.h"
#include "health/SilentChannelAlerter.h"
#include "health/SilentChannelWatchdog.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

using R = HealthReason;
using Channel = SilentChannelAlert::Channel;
// Silence is tested with an exact zero; a later test shows that even 0.001 counts as sound.
constexpr float kQuietLevel = 0.0F;
constexpr float kLoudLevel = 0.5F;

// A watchdog on a manual clock, evaluated once per simulated second.
class WatchdogTest : public ::testing::Test {
  protected:
    std::vector<R> observeAt(double t, float system, float mic, bool farSide = true, bool running = true) {
        clock->setT(t);
        // The watchdog takes running before farSide, the reverse of this helper's parameters. Both
        // are bool, so a swap would compile. The fixed true says that the meeting is on.
        return watchdog.observe(system, mic, true, running, farSide);
    }
    // Evaluates every second from `from` to `to` (inclusive) with the same inputs; returns the
    // first time the reasons contain `reason`.
    std::optional<double> firstRaise(double from, double to, R reason, float system, float mic,
                                     bool farSide = true) {
        // Whole seconds are exact in a double, so results such as 60.0 can be compared directly.
        for (double t = from; t <= to; t += 1) {
            const auto reasons = observeAt(t, system, mic, farSide);
            if (std::find(reasons.begin(), reasons.end(), reason) != reasons.end()) {
                return t;
            }
        }
        return std::nullopt;
    }

    // Has to be declared before the watchdog, whose initialiser uses it.
    std::shared_ptr<ManualHealthClock> clock = std::make_shared<ManualHealthClock>(0);
    SilentChannelWatchdog watchdog{clock};
};

TEST_F(WatchdogTest, CallAudioAlarmRisesWhenSilenceAndFarSideBothReachSixtySeconds) {
    // The limit is inclusive: the alarm is up at 60, not only at 61.
    EXPECT_EQ(firstRaise(0, 200, R::systemChannelSilent, kQuietLevel, kLoudLevel), 60.0);
}

TEST_F(WatchdogTest, LongSilenceWaitsForAFullMinuteOfFarSide) {
    EXPECT_EQ(firstRaise(0, 541, R::systemChannelSilent, kQuietLevel, kLoudLevel, false), std::nullopt);
    // The silence has lasted since 0, but the far side is expected only from 542, so the alarm
    // comes at 542 + 60 = 602.
    EXPECT_EQ(firstRaise(542, 700, R::systemChannelSilent, kQuietLevel, kLoudLevel, true), 602.0);
}

TEST_F(WatchdogTest, FarSideNoLongerExpectedDropsTheCallAudioAlarmAtOnce) {
    ASSERT_TRUE(firstRaise(0, 100, R::systemChannelSilent, kQuietLevel, kLoudLevel));
    // The call audio is still silent here. The missing far side alone takes the alarm away.
    EXPECT_TRUE(observeAt(101, kQuietLevel, kLoudLevel, false).empty());
    EXPECT_FALSE(watchdog.systemAlarmRaised());
}

TEST_F(WatchdogTest, MicrophoneAlarmAfterTwoMinutesAndOneLoudPeakRestartsTheCount) {
    observeAt(0, kLoudLevel, kQuietLevel);
    EXPECT_TRUE(observeAt(119.9, kLoudLevel, kQuietLevel).empty());
    EXPECT_EQ(observeAt(120, kLoudLevel, kQuietLevel), std::vector<R>{R::micChannelSilent});
    // The faint peak drops the alarm and restarts the count, so silence from 122 raises it again
    // at 122 + 120 = 242.
    EXPECT_TRUE(observeAt(121, kLoudLevel, 0.001F).empty());
    EXPECT_TRUE(observeAt(122, kLoudLevel, kQuietLevel).empty());
    EXPECT_TRUE(observeAt(241.9, kLoudLevel, kQuietLevel).empty());
    EXPECT_EQ(observeAt(242, kLoudLevel, kQuietLevel), std::vector<R>{R::micChannelSilent});
}

TEST_F(WatchdogTest, NotANumberCountsAsSound) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with a NaN are false, so code that asks whether a level is loud would take it
    // for silence. This pins the opposite result over 300 s, well past the microphone's 120 s.
    EXPECT_EQ(firstRaise(0, 300, R::micChannelSilent, kLoudLevel, nan), std::nullopt);
    EXPECT_EQ(watchdog.bothSilentSince(), std::nullopt);
}

TEST_F(WatchdogTest, StoppedCaptureRestartsTheTimersButKeepsRaisedAlarms) {
    ASSERT_EQ(firstRaise(0, 200, R::micChannelSilent, kQuietLevel, kQuietLevel), 120.0);
    // The last argument says that capture is not running. Both alarms stay up, although the timers
    // behind them are cleared.
    EXPECT_EQ(observeAt(121, kQuietLevel, kQuietLevel, true, false),
              (std::vector<R>{R::systemChannelSilent, R::micChannelSilent}));
    EXPECT_EQ(watchdog.bothSilentSince(), std::nullopt);
    observeAt(122, kQuietLevel, kQuietLevel);
    // The silence is counted from the first observation after the restart, not from 0.
    EXPECT_EQ(watchdog.bothSilentSince(), 122.0);
    EXPECT_TRUE(watchdog.micAlarmRaised());
}

TEST_F(WatchdogTest, BothSilentSinceIsTheLaterStartAndEndingTheMeetingClearsAll) {
    observeAt(100, kLoudLevel, kQuietLevel);
    observeAt(160, kQuietLevel, kQuietLevel);
    // The microphone has been silent since 100 and the call audio since 160, so both are silent
    // only from 160 on.
    EXPECT_EQ(watchdog.bothSilentSince(), 160.0);
    EXPECT_EQ(watchdog.themSilentSince(), 160.0);

    clock->setT(400);
    // The third argument ends the meeting. The microphone has been silent for 300 s by now, so its
    // alarm would be due otherwise.
    EXPECT_TRUE(watchdog.observe(kQuietLevel, kQuietLevel, false, true, true).empty());
    EXPECT_EQ(watchdog.bothSilentSince(), std::nullopt);
    EXPECT_FALSE(watchdog.micAlarmRaised());
}

TEST_F(WatchdogTest, RestartingSilenceTimersKeepsAlarmsAndFarSideSpan) {
    ASSERT_EQ(firstRaise(0, 200, R::systemChannelSilent, kQuietLevel, kLoudLevel), 60.0);
    // The silence start is forgotten while the raised alarm stays.
    watchdog.restartSilenceTimers();
    EXPECT_EQ(watchdog.activeReasons(), std::vector<R>{R::systemChannelSilent});
    EXPECT_EQ(watchdog.themSilentSince(), std::nullopt);
    // The far side has been expected since 0, so the alarm needs only a new minute of silence.
    observeAt(70, kLoudLevel, kLoudLevel);
    // The sound at 70 ended the old alarm, so this finds a new one: silence from 71 plus 60 gives
    // 131.
    EXPECT_EQ(firstRaise(71, 200, R::systemChannelSilent, kQuietLevel, kLoudLevel), 131.0);
}

TEST(SilentChannelAlerterTest, OneAlertPerChannelAndEpisode) {
    SilentChannelAlerter alerter;
    using State = RecordingHealthState;
    EXPECT_EQ(alerter.observe(State::recording(1, {R::micChannelSilent})),
              (std::vector<SilentChannelAlert>{{Channel::me, 1}}));
    // The reason is still there from the state before, so another reason joining it makes no new
    // alert.
    EXPECT_TRUE(alerter.observe(State::recording(2, {R::micChannelSilent, R::diskLow})).empty());
    EXPECT_TRUE(alerter.observe(State::recording(3, {})).empty());
    EXPECT_EQ(alerter.observe(State::recording(4, {R::micChannelSilent})),
              (std::vector<SilentChannelAlert>{{Channel::me, 2}}));

    // Paused in between changes nothing; armed or idle makes the next occurrence new.
    EXPECT_TRUE(alerter.observe(State::paused(5)).empty());
    EXPECT_TRUE(alerter.observe(State::recording(6, {R::micChannelSilent})).empty());
    EXPECT_TRUE(alerter.observe(State::idle()).empty());
    // Numbers run on per channel and survive idle, so the call audio starts at 1 while the
    // microphone reaches 3. The notPaired reason belongs to no channel and gives no alert.
    EXPECT_EQ(alerter.observe(State::problem({R::systemChannelSilent, R::micChannelSilent, R::notPaired})),
              (std::vector<SilentChannelAlert>{{Channel::them, 1}, {Channel::me, 3}}));
}

TEST(SilentChannelAlertTest, TextsAndIdentifiers) {
    const SilentChannelAlert them{Channel::them, 2};
    // Channel and number make the identifier, so a later episode of the same channel gets another
    // one.
    EXPECT_EQ(them.identifier(), "orvik.health.silence.them.2");
    EXPECT_EQ(them.title(), "Orvik can't hear the other side");
    EXPECT_EQ(them.body(), userFacingSentence(R::systemChannelSilent));
    const SilentChannelAlert me{Channel::me, 1};
    EXPECT_EQ(me.identifier(), "orvik.health.silence.me.1");
    EXPECT_EQ(me.title(), "Orvik can't hear your microphone");
    EXPECT_EQ(me.body(), userFacingSentence(R::micChannelSilent));

    EXPECT_EQ(SilentChannelAlert::haloLine(Channel::them, std::nullopt), "No sound from the call");
    EXPECT_EQ(SilentChannelAlert::haloLine(Channel::them, ConferencingPlatform::googleMeet),
              "No sound from Google Meet");
    EXPECT_EQ(SilentChannelAlert::haloLine(Channel::them, ConferencingPlatform::facetime),
              "No sound from FaceTime");
    // The platform is named only for the call side; for the microphone it makes no difference.
    EXPECT_EQ(SilentChannelAlert::haloLine(Channel::me, ConferencingPlatform::zoom),
              "No sound from your microphone");
    EXPECT_EQ(fromRawValue<Channel>("them"), Channel::them);
    // Raw values are matched with regard to case.
    EXPECT_EQ(fromRawValue<Channel>("Them"), std::nullopt);
}

// Drives an escalator through a silence on a 0.1 s tick, collecting the notices.
std::vector<BothSilentEscalation> escalate(BothSilentEscalator& escalator, double since, double until,
                                           std::uint64_t session = 7) {
    std::vector<BothSilentEscalation> notices;
    // Counts in whole tenths, both ends included. Adding 0.1 over and over would drift and could
    // miss a limit such as 300 s by a fraction.
    for (long tenth = std::lround(since * 10); tenth <= std::lround(until * 10); ++tenth) {
        if (auto notice = escalator.observe(static_cast<double>(tenth) / 10, since, session)) {
            notices.push_back(*notice);
        }
    }
    return notices;
}

std::vector<std::string> identifiers(const std::vector<BothSilentEscalation>& notices) {
    std::vector<std::string> result;
    for (const auto& notice : notices) {
        result.push_back(notice.identifier());
    }
    return result;
}

TEST(BothSilentEscalatorTest, NotifiesAtFiveTwentyAndThirtyFiveMinutes) {
    BothSilentEscalator escalator;
    // The silence starts at 1000, so the notices are due at 1300, 2200 and 3100. The last 100 s
    // show that nothing follows the third one.
    const auto notices = escalate(escalator, 1000, 1000 + 2200);
    // The identifier ends with the episode number and then the minutes.
    EXPECT_EQ(identifiers(notices),
              (std::vector<std::string>{"orvik.health.bothSilent.1.5", "orvik.health.bothSilent.1.20",
                                        "orvik.health.bothSilent.1.35"}));
    ASSERT_EQ(notices.size(), 3U);
    EXPECT_EQ(notices[0].title(), "Orvik hasn't heard anything for 5 minutes");
    EXPECT_EQ(notices[0].session, 7U);
}

TEST(BothSilentEscalatorTest, SoundEndsTheEpisodeAndTheNextStartsOverAsEpisodeTwo) {
    BothSilentEscalator escalator;
    ASSERT_EQ(escalate(escalator, 0, 400).size(), 1U);
    // No start time means that there is sound, which closes the episode.
    EXPECT_EQ(escalator.observe(401, std::nullopt, 7), std::nullopt);
    // 299.9 s is just short of five minutes; the next observation completes them and carries
    // episode number 2.
    EXPECT_EQ(escalate(escalator, 500, 799.9).size(), 0U);
    EXPECT_EQ(escalator.observe(800, 500, 7), (BothSilentEscalation{5, 2, 7}));
}

TEST(BothSilentEscalatorTest, AcknowledgingSilencesOnlyTheCurrentEpisode) {
    BothSilentEscalator escalator;
    escalator.acknowledge();  // no episode yet: no effect
    ASSERT_EQ(escalate(escalator, 0, 300).size(), 1U);
    escalator.acknowledge();
    // Replays the time from 0 with the same start, so it is still the acknowledged episode. It
    // passes the 20 and 35 minute marks without a notice.
    EXPECT_TRUE(escalate(escalator, 0, 3000).empty());
    EXPECT_EQ(escalator.observe(3001, std::nullopt, 7), std::nullopt);
    // Sound has closed the acknowledged episode, so the new one is announced again after 300 s.
    EXPECT_EQ(identifiers(escalate(escalator, 4000, 4300)),
              std::vector<std::string>{"orvik.health.bothSilent.2.5"});
}

TEST(BothSilentEscalatorTest, ResetEndsTheEpisodeButKeepsCounting) {
    BothSilentEscalator escalator;
    ASSERT_EQ(escalate(escalator, 0, 300).size(), 1U);
    escalator.reset();
    // The start is unchanged, yet after the reset this is episode 2. Its first observation is
    // already past five minutes, so the notice comes at once, with the new session number.
    EXPECT_EQ(escalator.observe(310, 0, 8), (BothSilentEscalation{5, 2, 8}));
}

}  // namespace
}  // namespace ruzovired
