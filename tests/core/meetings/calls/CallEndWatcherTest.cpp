// When a recorded call is over, and whether its far side is to be heard meanwhile.

#include "meetings/calls/CallEndWatcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "capture/doubles/FakeAudioProcessActivity.h"
#include "support/BundleIdentifier.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using FarSide = CallEndWatching::FarSide;

// What a tick finds: a call program using the input, another program using it, a successful read
// that names nobody, or a read that fails. The last two are kept apart because a successful empty
// read can count as a release, while a failed one says nothing.
enum class WatcherReading { held, released, empty, failed };

const std::set<std::string> kZoomHeld{"zoom", "pacat"};
const std::set<std::string> kNoCall{"org.gnome.SoundRecorder"};

class CallEndWatcherTest : public ::testing::Test {
  protected:
    CallEndWatcherTest() {
        // Records the clock's time at each firing, so a test checks both when the watcher fired
        // and how often.
        watcher->setOnCallEnded([this] { firedAt.push_back(clock->now()); });
    }

    void read(WatcherReading reading) {
        // Set on each reading, so one failure does not carry over to the next tick.
        source->setInputReadsFail(reading == WatcherReading::failed);
        if (reading == WatcherReading::held) {
            source->setInput(kZoomHeld);
        } else if (reading == WatcherReading::released) {
            source->setInput(kNoCall);
        } else {
            source->setInput({});
        }
    }
    void tickAt(double t, WatcherReading reading) {
        // The reading and the time have to be in place before the tick fires, since the watcher
        // looks at both during it.
        read(reading);
        clock->setT(t);
        ticker->fire();
    }

    std::shared_ptr<FakeAudioProcessActivity> source = std::make_shared<FakeAudioProcessActivity>();
    std::shared_ptr<ManualCaptureClock> clock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> ticker = std::make_shared<ManualHealthTickScheduler>();
    // The watcher asks for this value through a callback, so a change takes effect at the next
    // tick. No value means that the silence could not be read.
    std::optional<double> silence;
    // Declared after the three objects it is built from, because members are initialised in that
    // order.
    std::shared_ptr<CallEndWatcher> watcher = std::make_shared<CallEndWatcher>(
        source, clock, ticker, std::string(kBundleIdentifier), [this] { return silence; });
    std::vector<double> firedAt;
};

// Describes a run as functions of the tick's time in seconds. No value in firesAt means that the
// watcher must never fire.
struct EndScenario {
    std::string name;
    std::function<WatcherReading(double)> readingAt;
    std::function<std::optional<double>(double)> silenceAt;
    std::optional<double> firesAt;
};

// With ticks every 5 s the last held reading is at 15 and the first released one at 20.
WatcherReading heldUntil15(double t) {
    return t <= 15 ? WatcherReading::held : WatcherReading::released;
}
std::optional<double> silentThroughout(double t) {
    return t;
}

// Firing needs both a release and a silence of 60 s. The release counts from the first released
// tick: 20 + 60 = 80, not 75. Held again at 50, it restarts at 55 and ends at 115. With reads
// failing from 40 to 70, the 15 s between 20 and 35 are kept, the gap is left out, and the other
// 45 s run from 75 to 120.
std::vector<EndScenario> endScenarios() {
    return {
        {"a call released at 20 fires a minute later, not at 75", heldUntil15, silentThroughout, 80},
        {"a far side silent 59 s at 80 and 64 s at 85 fires at 85", heldUntil15,
         [](double t) { return std::optional(t - 21); }, 85},
        {"a call held again at 50 counts its release afresh",
         [](double t) { return t <= 15 || t == 50 ? WatcherReading::held : WatcherReading::released; },
         silentThroughout, 115},
        {"a missing silence reading never fires", heldUntil15, [](double) { return std::optional<double>(); },
         std::nullopt},
        {"the release keeps counting while silence is unread", heldUntil15,
         [](double t) { return t < 100 ? std::nullopt : std::optional(t - 40); }, 100},
        {"a run without a call never fires", [](double) { return WatcherReading::released; },
         silentThroughout, std::nullopt},
        {"successful empty readings count as released",
         [](double t) { return t <= 15 ? WatcherReading::held : WatcherReading::empty; }, silentThroughout,
         80},
        {"reads failing from 40 to 70 do not count towards the release",
         [](double t) { return t >= 40 && t <= 70 ? WatcherReading::failed : heldUntil15(t); },
         silentThroughout, 120},
        {"reads failing for good after the release never fire",
         [](double t) { return t >= 40 ? WatcherReading::failed : heldUntil15(t); }, silentThroughout,
         std::nullopt},
        {"reads failing before a call is seen start nothing",
         [](double t) {
             // Failures up to 30 neither begin a call nor release one. It is held from 35 to 45,
             // so the release counts from 50 and fires at 110.
             return t <= 30 ? WatcherReading::failed
                            : (t <= 45 ? WatcherReading::held : WatcherReading::released);
         },
         silentThroughout, 110},
    };
}

// One watcher serves all the scenarios, and the clock goes back from 300 to 5 between them, so
// nothing timed in one run may survive into the next start.
TEST_F(CallEndWatcherTest, FiresOnceWhenTheCallHasBeenReleasedAndTheFarSideSilentForAMinute) {
    for (const auto& scenario : endScenarios()) {
        SCOPED_TRACE(scenario.name);
        firedAt.clear();
        watcher->start();
        // Ticks go on long after the firing time. Since the whole list is compared, a second
        // firing would fail the test.
        for (double t = 5; t <= 300; t += 5) {
            silence = scenario.silenceAt(t);
            tickAt(t, scenario.readingAt(t));
        }
        if (scenario.firesAt) {
            EXPECT_EQ(firedAt, std::vector<double>{*scenario.firesAt});
        } else {
            // The message is built only when the expectation fails, that is when the list has a
            // first element.
            EXPECT_TRUE(firedAt.empty()) << "fired at " << firedAt.front();
        }
        watcher->stop();
    }
}

TEST_F(CallEndWatcherTest, TicksEveryFiveSecondsBetweenStartAndStop) {
    EXPECT_FALSE(ticker->isRunning());
    watcher->start();
    EXPECT_TRUE(ticker->isRunning());
    EXPECT_EQ(ticker->interval(), CallEndWatcher::tickSeconds);
    watcher->stop();
    EXPECT_FALSE(ticker->isRunning());
    // Starting and stopping do not read the input themselves. That is left to the ticks.
    EXPECT_EQ(source->inputQueries(), 0);
}

TEST_F(CallEndWatcherTest, StartRearmsAWatcherThatFired) {
    // Silence is far beyond a minute throughout, so the release alone decides when the watcher
    // fires.
    silence = 1000;
    watcher->start();
    tickAt(5, WatcherReading::held);
    for (double t = 10; t <= 150; t += 5) {
        tickAt(t, WatcherReading::released);
    }
    // Released at 10, it fires at 70 and stays quiet up to 150, although both conditions still
    // hold.
    EXPECT_EQ(firedAt, std::vector<double>{70});
    watcher->start();
    // A new start also forgets the earlier call, so a new one has to be seen before the watcher
    // can fire again: held at 155, released at 160, fired at 220.
    EXPECT_FALSE(watcher->hasSeenCall());
    tickAt(155, WatcherReading::held);
    for (double t = 160; t <= 220; t += 5) {
        tickAt(t, WatcherReading::released);
    }
    EXPECT_EQ(firedAt, (std::vector<double>{70, 220}));
}

// Silence is left unread here, so nothing but the readings and the minute after the release shapes
// the answer. Released at 20, the far side is still expected at 75 and no longer at 80.
TEST_F(CallEndWatcherTest, TheFarSideIsExpectedWhileHeldAndForAMinuteAfterTheRelease) {
    EXPECT_EQ(watcher->farSide(), FarSide::unknown) << "not running";
    watcher->start();
    EXPECT_EQ(watcher->farSide(), FarSide::unknown) << "before the first tick";
    for (double t = 5; t <= 15; t += 5) {
        tickAt(t, WatcherReading::held);
        EXPECT_EQ(watcher->farSide(), FarSide::expected) << t;
    }
    for (double t = 20; t <= 75; t += 5) {
        tickAt(t, WatcherReading::released);
        EXPECT_EQ(watcher->farSide(), FarSide::expected) << t;
    }
    tickAt(80, WatcherReading::released);
    EXPECT_EQ(watcher->farSide(), FarSide::notExpected);
    // An empty reading gives no answer about the far side at this point, and the next reading that
    // names a program brings the earlier answer back.
    tickAt(85, WatcherReading::empty);
    EXPECT_EQ(watcher->farSide(), FarSide::unknown) << "an empty reading";
    tickAt(90, WatcherReading::released);
    EXPECT_EQ(watcher->farSide(), FarSide::notExpected);
    tickAt(95, WatcherReading::failed);
    EXPECT_EQ(watcher->farSide(), FarSide::unknown) << "a failed reading";
    tickAt(100, WatcherReading::held);
    watcher->stop();
    EXPECT_EQ(watcher->farSide(), FarSide::unknown) << "stopped";
}

struct QuietScenario {
    std::string name;
    WatcherReading afterRelease;                             // each reading from 20 on
    std::function<std::optional<double>(double)> silenceAt;  // seconds silent at a tick
    FarSide at25;
};

// Held at the ticks at 5, 10 and 15 s, released from 20 s on.
TEST_F(CallEndWatcherTest, AFarSideThatFellSilentOnceTheCallWasReleasedIsNotExpected) {
    // Builds a silence that begins at a given second and has no value before it. The start is
    // captured by value because the returned function outlives the call that made it.
    const auto since = [](double start) {
        return [start](double t) { return t >= start ? std::optional(t - start) : std::nullopt; };
    };
    // What counts is when the silence began compared with the last held tick at 15. At 25, a
    // silence of 9 s began at 16 and one of 10 s at 15, and both mean the far side left with the
    // call. One of 11 s began at 14, during the call, so it may just be a quiet speaker and the
    // minute still applies.
    const std::vector<QuietScenario> scenarios = {
        {"silent since after the last held tick", WatcherReading::released, since(16), FarSide::notExpected},
        {"silent since the last held tick itself", WatcherReading::released, since(15), FarSide::notExpected},
        {"silent since before the last held tick", WatcherReading::released, since(14), FarSide::expected},
        {"heard after the release", WatcherReading::released, [](double) { return std::nullopt; },
         FarSide::expected},
        {"an empty reading, silent since the release", WatcherReading::empty, since(16),
         FarSide::notExpected},
        {"a failed reading, silent since the release", WatcherReading::failed, since(16), FarSide::unknown},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        watcher->start();
        for (double t = 5; t <= 25; t += 5) {
            silence = scenario.silenceAt(t);
            tickAt(t, t <= 15 ? WatcherReading::held : scenario.afterRelease);
        }
        EXPECT_EQ(watcher->farSide(), scenario.at25);
        // Cleared so that the answer after the next tick comes from the held reading and not from
        // an old silence.
        silence.reset();
        tickAt(30, WatcherReading::held);
        EXPECT_EQ(watcher->farSide(), FarSide::expected) << "the call is held again";
        watcher->stop();
        EXPECT_EQ(watcher->farSide(), FarSide::unknown) << "stopped";
    }
}

// One failed reading is enough to make the far side unknown, but it does not undo the call already
// seen.
TEST_F(CallEndWatcherTest, TheFarSideStaysUnknownWhileReadsFail) {
    watcher->start();
    tickAt(5, WatcherReading::held);
    for (double t = 10; t <= 200; t += 5) {
        tickAt(t, WatcherReading::failed);
        EXPECT_EQ(watcher->farSide(), FarSide::unknown) << t;
    }
    EXPECT_TRUE(watcher->hasSeenCall());
}

// Own streams are recognised by the start of their identity, ignoring case, so helpers with a
// suffix are covered. The check comes before the test for known call programs, as the browser case
// shows. A missing or empty own identity must exclude nobody, though an empty text is the start of
// every other.
TEST_F(CallEndWatcherTest, OwnStreamsAreNeverACallWhateverTheirCase) {
    struct Case {
        std::string name;
        std::optional<std::string> own;
        std::string identity;
        bool isCall;
    };
    for (const Case& c : {
             Case{"the call-audio tap", std::string(kBundleIdentifier), "AI.Brenvale.Ruzovired.tap", false},
             Case{"an own identity a browser would have", "org.mozilla.firefox", "ORG.MOZILLA.FIREFOX.helper",
                  false},
             Case{"another program beside an own identity", "org.mozilla.firefox", "firefox", true},
             Case{"no own identity", std::nullopt, "org.mozilla.firefox", true},
             Case{"an empty own identity", "", "org.mozilla.firefox", true},
         }) {
        SCOPED_TRACE(c.name);
        auto own =
            std::make_shared<CallEndWatcher>(source, clock, ticker, c.own, [] { return std::nullopt; });
        own->start();
        source->setInput({c.identity});
        ticker->fire();
        EXPECT_EQ(own->hasSeenCall(), c.isCall);
        EXPECT_EQ(own->farSide(), c.isCall ? FarSide::expected : FarSide::notExpected);
        own->stop();
    }
}

// The hook runs in the middle of a tick, while the input is being read. The reading then belongs
// to a run that has ended and must not leak into the new one.
TEST_F(CallEndWatcherTest, AStartOrStopDuringAReadingLeavesNoTrace) {
    silence = 1000;
    watcher->start();
    tickAt(5, WatcherReading::held);
    source->setDuringInputRead([this] {
        watcher->stop();
        watcher->start();
    });
    tickAt(10, WatcherReading::held);
    // Removed before going on, or each later tick would restart the watcher again.
    source->setDuringInputRead(nullptr);
    EXPECT_FALSE(watcher->hasSeenCall());
    EXPECT_EQ(watcher->farSide(), FarSide::unknown);

    tickAt(15, WatcherReading::held);
    tickAt(20, WatcherReading::released);
    source->setDuringInputRead([this] { watcher->stop(); });
    // Released for 80 s with a long silence, this tick would fire. The stop during its reading has
    // to prevent that.
    tickAt(100, WatcherReading::released);
    EXPECT_TRUE(firedAt.empty());
    EXPECT_EQ(watcher->lastHeldCall(), std::nullopt);
}

TEST_F(CallEndWatcherTest, RemembersTheLastCallHeldDuringTheRun) {
    watcher->start();
    EXPECT_FALSE(watcher->hasSeenCall());
    EXPECT_EQ(watcher->lastHeldCall(), std::nullopt);
    source->setInput({"com.google.Chrome"});
    ticker->fire();
    // The empty reading shows that the call is remembered after it is no longer held.
    source->setInput({});
    ticker->fire();
    const auto call = watcher->lastHeldCall();
    ASSERT_TRUE(call.has_value());
    EXPECT_TRUE(watcher->hasSeenCall());
    // The meeting's provider decides the name when it is known. Otherwise the program that held
    // the call does.
    EXPECT_EQ(call->displayName("google_meet"), "Google Meet");
    EXPECT_EQ(call->displayName(std::nullopt), "Chrome");
    watcher->stop();
    EXPECT_FALSE(watcher->hasSeenCall());
    EXPECT_EQ(watcher->lastHeldCall(), std::nullopt);
}

// One thread ticks while the other queries, stops and restarts the watcher. The input stays held
// throughout, so no interleaving may lead to a firing, although the clock advances 1500 s in all.
TEST_F(CallEndWatcherTest, ReadingsStartsAndStopsFromAnotherThreadNeverRaceATick) {
    silence = 1000;
    source->setInput(kZoomHeld);
    watcher->start();
    std::thread ticks([this] {
        for (int tick = 0; tick < 300; ++tick) {
            clock->advance(5);
            ticker->fire();
        }
    });
    for (int reading = 0; reading < 300; ++reading) {
        (void)watcher->farSide();
        (void)watcher->hasSeenCall();
        (void)watcher->lastHeldCall();
        if (reading % 50 == 0) {
            watcher->stop();
            watcher->start();
        }
    }
    // Joined before firedAt is read, since the callback that writes to it runs on the ticking
    // thread.
    ticks.join();
    EXPECT_TRUE(firedAt.empty()) << "the call was never released";
}

}  // namespace
}  // namespace ruzovired
