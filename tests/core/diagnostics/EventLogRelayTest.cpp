/*
 * Tests a relay that hands each recorded event to the target attached at that moment. They cover
 * recording with no target, replacing the target, a target that calls back into the relay, and
 * replacing it while other threads record. RecordingEventLog keeps what reaches it, so the tests
 * can compare the events and their order.
 */
#include "diagnostics/EventLogRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "diagnostics/LogEvent.h"
#include "diagnostics/RecordingEventLog.h"

namespace ruzovired {
namespace {

const LogEvent kInput = LogEvent::deviceChanged(LogEvent::DeviceKind::input);
const LogEvent kOutput = LogEvent::deviceChanged(LogEvent::DeviceKind::output);

TEST(EventLogRelay, DropsEventsUntilAttachedThenForwardsToTheLatestTarget) {
    EventLogRelay relay;
    relay.record(kInput);  // nowhere to go: lost

    auto first = std::make_shared<RecordingEventLog>();
    relay.attach(first);
    relay.record(kOutput);

    auto second = std::make_shared<RecordingEventLog>();
    relay.attach(second);
    relay.record(kInput);
    relay.record(LogEvent::captureStarted());

    // Nothing is replayed on attach: the event recorded before the first target appears in neither
    // list, and the second target gets only what came after it.
    EXPECT_EQ(first->events(), std::vector<LogEvent>{kOutput});
    EXPECT_EQ(second->events(), (std::vector<LogEvent>{kInput, LogEvent::captureStarted()}));
}

// Records back into the relay from inside its own record: works only when the relay calls its
// target outside its lock.
class ReentrantLog final : public RuzoviredEventLog {
  public:
    explicit ReentrantLog(EventLogRelay& relay) : relay_(relay) {}
    void record(const LogEvent& event) override {
        if (event == kInput) {
            // Attaching first sends the nested event to the sink instead of back into this object.
            relay_.attach(sink);
            relay_.record(kOutput);
        }
    }
    std::shared_ptr<RecordingEventLog> sink = std::make_shared<RecordingEventLog>();

  private:
    // A plain reference, so the relay must outlive this log. The test declares the relay first for
    // that reason.
    EventLogRelay& relay_;
};

TEST(EventLogRelay, CallsTheTargetOutsideItsLock) {
    EventLogRelay relay;
    auto reentrant = std::make_shared<ReentrantLog>(relay);
    relay.attach(reentrant);
    relay.record(kInput);
    EXPECT_EQ(reentrant->sink->events(), std::vector<LogEvent>{kOutput});
}

TEST(EventLogRelay, RecordsFromManyThreadsWhileTheTargetIsReplaced) {
    EventLogRelay relay;
    auto first = std::make_shared<RecordingEventLog>();
    auto second = std::make_shared<RecordingEventLog>();
    // A target is in place before any thread starts, so no event can be dropped for want of one.
    relay.attach(first);
    constexpr int kThreads = 4;
    constexpr int kEvents = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&relay] {
            for (int i = 0; i < kEvents; ++i) {
                relay.record(kInput);
            }
        });
    }
    relay.attach(second);
    for (auto& thread : threads) {
        thread.join();
    }
    // How the 4 * 500 = 2000 events split between the targets depends on timing, so only the sum
    // is checked, after the joins.
    EXPECT_EQ(first->events().size() + second->events().size(), std::size_t{kThreads * kEvents});
}

}  // namespace
}  // namespace ruzovired
