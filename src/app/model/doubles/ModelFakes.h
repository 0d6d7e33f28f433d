#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "auth/CredentialStore.h"
#include "model/CaptureSessionControl.h"
#include "model/MeetingPolling.h"
#include "model/ModelDependencies.h"
#include "model/RealtimeWaking.h"

namespace ruzovired {

// Test doubles of the model's seams. Each may write into a shared journal, so that a test sees the
// order of calls across them. Thread-safe where the model calls them off the main thread.
using ModelJournal = std::shared_ptr<std::vector<std::string>>;

// A keyring in memory that can be locked (every read throws keyringLocked) or refuse deletions
// (a deletion is accepted and the item stays).
class ScriptedCredentialStore final : public CredentialStore {
  public:
    std::atomic<bool> locked = false;
    std::atomic<bool> refuseDeletion = false;
    ModelJournal journal;

    void save(CredentialItem item, std::string_view value) override;
    std::optional<std::string> load(CredentialItem item) override;
    void deleteItem(CredentialItem item) override;
    int loads() const;

  private:
    mutable std::mutex mutex_;
    std::map<CredentialItem, std::string> items_;
    int loads_ = 0;
};

// A poller that polls nothing: counts its calls, answers each wake with `wakeOutcome` and its
// snapshot with `snapshot`.
class FakeMeetingPolling final : public MeetingPolling {
  public:
    FakeMeetingPolling(EventCallback onEvent, OutcomeCallback onOutcome)
        : onEvent(std::move(onEvent)), onOutcome(std::move(onOutcome)) {}

    // A factory that keeps every poller it made, in order.
    static Factory factory(std::shared_ptr<std::vector<std::shared_ptr<FakeMeetingPolling>>> made);

    void start() override { ++starts; }
    void stop() override { ++stops; }
    void dropCache() override { ++cacheDrops; }
    MeetingPoller::PollOutcome handleWake() override {
        ++wakes;
        return wakeOutcome;
    }
    MeetingPoller::PollSnapshot pollSnapshot() const override { return snapshot; }

    EventCallback onEvent;
    OutcomeCallback onOutcome;
    MeetingPoller::PollOutcome wakeOutcome{MeetingPoller::PollOutcome::Polled{1}};
    MeetingPoller::PollSnapshot snapshot;
    std::atomic<int> starts = 0;
    std::atomic<int> stops = 0;
    std::atomic<int> cacheDrops = 0;
    std::atomic<int> wakes = 0;
};

// A realtime signal that never connects: its callbacks are fired by the test.
class FakeRealtimeWaking final : public RealtimeWaking {
  public:
    FakeRealtimeWaking(Callback onSubscribed, Callback onPing)
        : onSubscribed(std::move(onSubscribed)), onPing(std::move(onPing)) {}

    static Factory factory(std::shared_ptr<std::vector<std::shared_ptr<FakeRealtimeWaking>>> made);

    void start() override { ++starts; }
    void stop() override { ++stops; }
    void reconnectNow() override { ++reconnects; }

    Callback onSubscribed;
    Callback onPing;
    std::atomic<int> starts = 0;
    std::atomic<int> stops = 0;
    std::atomic<int> reconnects = 0;
};

// A recording session that records when told and notes its starts and stops in the journal. A start
// throws `startError` when set, else runs with `nextItemId` as its recording; a stop throws
// `stopError` when set (after stopping). Main thread only, except the running flag.
class FakeCaptureSession final : public CaptureSessionControl {
  public:
    std::atomic<bool> running = false;
    std::atomic<bool> paused = false;
    ModelJournal journal;
    std::exception_ptr startError;
    std::exception_ptr stopError;
    std::optional<Uuid> nextItemId;
    std::optional<Uuid> currentItemId;
    std::vector<std::string> started;
    // Runs first in every stop, to look at what was written before capture ended.
    std::function<void()> onStop;

    void start(const RuzoviredMeeting& meeting) override;
    bool isRunning() const override { return running; }
    std::optional<Uuid> itemId() const override { return currentItemId; }
    std::optional<Uuid> stop(CaptureStopReason reason) override;
    void pause() override;
    void resume() override;
    bool isPaused() const override { return paused; }
    void setOnWriteFailureStop(std::function<void(WriteStopReason)> observer) override {
        onWriteFailureStop = std::move(observer);
    }

    std::function<void(WriteStopReason)> onWriteFailureStop;
};

// Timers run by hand: `advance` runs, in order, every action whose time has come.
class ManualScheduleAfter {
  public:
    ModelDependencies::ScheduleAfter schedule();
    void advance(double seconds);
    std::size_t pending() const;

  private:
    struct Entry {
        double dueAt;
        std::function<void()> action;
        std::shared_ptr<bool> cancelled;
    };
    double now_ = 0;
    std::vector<Entry> entries_;
};

// Repeating timers run by hand: `advance` fires each live timer once per whole period passed.
class ManualScheduleRepeating {
  public:
    ModelDependencies::ScheduleRepeating schedule();
    void advance(double seconds);
    std::size_t running() const;

  private:
    struct Entry {
        double period;
        double nextAt;
        std::function<void()> tick;
        std::shared_ptr<bool> cancelled;
    };
    double now_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace ruzovired
