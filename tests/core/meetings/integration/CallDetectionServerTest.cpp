// Call detection reading a real sound server, with real recording programs and the clock and
// ticker driven by hand.

#include <gtest/gtest.h>

#include "capture/pulse/PulseProcessActivity.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "meetings/calls/CallEndWatcher.h"
#include "meetings/calls/UnplannedCallDetector.h"
#include "support/BundleIdentifier.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using CallEvent = UnplannedCallEvent;

// The sound server as the workers see it; a test can swap it for another mid-run.
class SwappableActivity final : public AudioProcessActivitySource {
  public:
    explicit SwappableActivity(std::shared_ptr<AudioProcessActivitySource> current)
        : current_(std::move(current)) {}
    void swap(std::shared_ptr<AudioProcessActivitySource> next) {
        std::lock_guard lock(mutex_);
        current_ = std::move(next);
    }
    // Works on its own shared pointer, so a swap during a read cannot destroy the source in use,
    // and the lock is not held while the server is asked.
    std::set<std::string> activeOutputBundleIDs() override { return current()->activeOutputBundleIDs(); }
    std::set<std::string> activeInputBundleIDs() override { return current()->activeInputBundleIDs(); }
    // Passes an empty optional on unchanged: a failed read must stay distinct from a set with
    // nobody in it.
    std::optional<std::set<std::string>> readActiveInputBundleIDs() override {
        return current()->readActiveInputBundleIDs();
    }

  private:
    std::shared_ptr<AudioProcessActivitySource> current() {
        // Protects the copy of the pointer against a `swap` from another thread, and is released
        // on return.
        std::lock_guard lock(mutex_);
        return current_;
    }
    std::mutex mutex_;
    std::shared_ptr<AudioProcessActivitySource> current_;
};

class CallDetectionServerTest : public ::testing::Test {
  protected:
    // A copy of the server's recording tool, so its streams carry `name` as their process binary.
    std::string toolNamed(const std::string& name) const {
        const auto copy = temp / name;
        // Without further options `copy_file` throws when the target exists, so a test can ask for
        // each name only once.
        std::filesystem::copy_file("/usr/bin/pacat", copy);
        return copy.string();
    }
    // Waits until the server reports the identity recording from an input.
    bool seenAsInput(const std::string& identity) {
        // The recording program starts on its own time, so the server is polled. A failed read
        // counts as not seen yet.
        return testing::pollUntil([&] {
            const auto ids = server->readActiveInputBundleIDs();
            return ids && ids->count(identity) == 1;
        });
    }
    void tickAt(double t) {
        // The clock has to move before the ticker fires, or the tick would run with the previous
        // time.
        clock->setT(t);
        ticker->fire();
    }
    std::shared_ptr<UnplannedCallDetector> makeDetector() {
        // The first three hooks give fixed answers; only the last one acts, collecting the events
        // for the test.
        auto detector = std::make_shared<UnplannedCallDetector>(
            server, clock, ticker,
            UnplannedCallDetector::Hooks{[] { return true; }, [] { return false; },
                                         [] { return std::nullopt; },
                                         [this](const CallEvent& event) { events.push_back(event); }});
        detector->start();
        return detector;
    }
    std::shared_ptr<CallEndWatcher> makeWatcher(std::shared_ptr<AudioProcessActivitySource> source) {
        auto watcher = std::make_shared<CallEndWatcher>(
            std::move(source), clock, ticker, std::string(kBundleIdentifier), [] { return 1000.0; });
        // Set before `start()`, so that no call end can come before there is someone to count it.
        watcher->setOnCallEnded([this] { ++callsEnded; });
        watcher->start();
        return watcher;
    }

    testing::TempDir temp;
    std::shared_ptr<PulseProcessActivity> server = std::make_shared<PulseProcessActivity>();
    std::shared_ptr<ManualCaptureClock> clock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> ticker = std::make_shared<ManualHealthTickScheduler>();
    std::vector<CallEvent> events;
    int callsEnded = 0;
};

TEST_F(CallDetectionServerTest, ARecordingClientIsOfferedTwentySecondsAfterItWasFirstSeen) {
    ORVIK_REQUIRE_PULSE_SERVER(pulse);
    testing::PulseServerLock lock(pulse);
    struct Case {
        std::string name;
        std::vector<std::string> argv;
        std::map<std::string, std::string> environment;
        std::string identity;
        std::function<bool(const CallEvent&)> isExpected;
    };
    // Copied once, ahead of the cases, as a second copy under the same name would throw.
    const std::string zoom = toolNamed("zoom");
    for (const Case& c : {
             Case{"a client whose binary is zoom",
                  {zoom, "--record", "--device=mic", "--file-format=wav", (temp / "zoom.wav").string()},
                  {},
                  "zoom",
                  [](const CallEvent& event) {
                      // The call id is not known beforehand, so it is taken from the event itself;
                      // the comparison then checks the type of the event and its platform.
                      return event ==
                             CallEvent{CallEvent::CallDetected{ConferencingPlatform::zoom, event.callId()}};
                  }},
             Case{"a client naming itself Chrome",
                  {"parecord", "--device=mic", (temp / "chrome.wav").string()},
                  {{"PULSE_PROP", "application.id=com.google.Chrome"}},
                  "com.google.Chrome",
                  [](const CallEvent& event) {
                      return event == CallEvent{CallEvent::BrowserCallDetected{event.callId()}};
                  }},
         }) {
        SCOPED_TRACE(c.name);
        events.clear();
        testing::ChildProcess client(c.argv, c.environment);
        // The stream must be visible before the first tick, as the times below count from there.
        ASSERT_TRUE(seenAsInput(c.identity));
        const auto detector = makeDetector();
        // The first tick, at 5, is when the client is first seen. At 20 only 15 seconds have
        // passed, so nothing may be offered; the tick at 25 completes the 20 seconds.
        for (double t = 5; t <= 20; t += 5) {
            tickAt(t);
        }
        EXPECT_TRUE(events.empty()) << "offered before 20 s";
        tickAt(25);
        ASSERT_EQ(events.size(), 1U);
        EXPECT_TRUE(c.isExpected(events.front()));
        // The next case uses the same ticker and event list, so this detector must not go on
        // reacting.
        detector->stop();
    }
}

TEST_F(CallDetectionServerTest, RecordingAnOutputsMonitorIsNoCall) {
    ORVIK_REQUIRE_PULSE_SERVER(pulse);
    testing::PulseServerLock lock(pulse);
    testing::ChildProcess zoom({toolNamed("zoom"), "--record", "--device=call_out.monitor",
                                "--file-format=wav", (temp / "out.wav").string()});
    // `seenAsInput` would wait in vain, because this stream must not be reported as an input.
    // Asking `pactl` proves that it is running, without which the empty result below would mean
    // nothing.
    ASSERT_TRUE(testing::pollUntil([] {
        return testing::run({"pactl", "list", "source-outputs"})
                   .find("application.process.binary = \"zoom\"") != std::string::npos;
    })) << "the monitor recording never started";
    const auto detector = makeDetector();
    // Runs to 60, well past the 20 seconds after which a real input is offered.
    for (double t = 5; t <= 60; t += 5) {
        tickAt(t);
    }
    EXPECT_TRUE(events.empty());
    const auto ids = server->readActiveInputBundleIDs();
    // A failed read would also lack "zoom", so the read must be shown to have worked first.
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->count("zoom"), 0U);
}

TEST_F(CallDetectionServerTest, TheApplicationsOwnStreamsNeverCountForTheWatcher) {
    ORVIK_REQUIRE_PULSE_SERVER(pulse);
    testing::PulseServerLock lock(pulse);
    testing::ChildProcess own({"parecord", "--device=mic", (temp / "own.wav").string()},
                              {{"PULSE_PROP", "application.id=ai.brenvale.ruzovired.x"}});
    // The source does report this stream, so leaving it out is the work of the watcher, which is
    // given the application's own identifier.
    ASSERT_TRUE(seenAsInput("ai.brenvale.ruzovired.x"));
    const auto watcher = makeWatcher(server);
    for (double t = 5; t <= 100; t += 5) {
        tickAt(t);
    }
    EXPECT_FALSE(watcher->hasSeenCall());
    EXPECT_EQ(watcher->farSide(), CallEndWatching::FarSide::notExpected);
}

TEST_F(CallDetectionServerTest, AServerThatCannotBeReachedIsAFailedReadThatNeverEndsACall) {
    ORVIK_REQUIRE_PULSE_SERVER(pulse);
    testing::PulseServerLock lock(pulse);
    // Points at a socket path in the temporary folder where no server listens.
    auto nowhere = std::make_shared<PulseProcessActivity>("unix:" + (temp / "native").string());
    // An empty set here would say that nobody is recording, which could pass for the end of a
    // call.
    EXPECT_EQ(nowhere->readActiveInputBundleIDs(), std::nullopt);

    testing::ChildProcess zoom(
        {toolNamed("zoom"), "--record", "--device=mic", "--file-format=wav", (temp / "zoom.wav").string()});
    ASSERT_TRUE(seenAsInput("zoom"));
    auto source = std::make_shared<SwappableActivity>(server);
    const auto watcher = makeWatcher(source);
    tickAt(5);
    // Needed for the check on `callsEnded`: a watcher that never saw a call would have none to
    // end.
    EXPECT_TRUE(watcher->hasSeenCall());
    // The program is still recording; from here on only the reading fails.
    source->swap(nowhere);
    // 39 failed reads over 190 seconds of hand-driven time, none of which may count as silence.
    for (double t = 10; t <= 200; t += 5) {
        tickAt(t);
    }
    EXPECT_EQ(callsEnded, 0);
    // A call was seen but can no longer be read, so the answer is `unknown` and not the
    // `notExpected` of a watcher that saw no call.
    EXPECT_EQ(watcher->farSide(), CallEndWatching::FarSide::unknown);
}

}  // namespace
}  // namespace ruzovired
