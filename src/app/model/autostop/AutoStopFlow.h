#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/WriteStopReason.h"
#include "settings/AutoStopOutcome.h"
#include "settings/AutoStopReason.h"
#include "settings/RecordingAutoStop.h"
#include "support/Uuid.h"

namespace ruzovired {

class AutoStopModel;
class CallEndWatcher;
class CentralModelFlows;
class Executor;
class RecordingHealthRuntime;

// The recording's automatic stops. A call that ended or a meeting gone silent pauses the recording
// and opens a ten-second undo window; the undo resumes the same recording, and the window's lapse,
// sleep or quit stops it, whichever comes first. Writing that cannot go on (a full disk, repeated
// write failures, a folder that went away) stops at once, with no undo, and says why once the stop
// has ended. Lives on the main thread, owned through a shared pointer by the central model; the
// call-end watcher's end of a call and the window's lapse do nothing once the flow is gone. The
// Halo's hooks arrive once the Halo is installed; a call before then is logged as skipped. Never
// throws past the constructor.
class AutoStopFlow final : public std::enable_shared_from_this<AutoStopFlow> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // Runs `action` on the main thread after `seconds` unless the returned cancel was called first.
    using ScheduleAfter = std::function<std::function<void()>(double seconds, std::function<void()> action)>;
    using MakeCallEndWatcher = std::function<std::shared_ptr<CallEndWatcher>(
        std::function<std::optional<double>()> themSilentSeconds)>;
    using OnAutoStopped = std::function<void(const RecordingAutoStop&)>;
    using OnSettled = std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)>;

    // The undo window of an automatic stop.
    static constexpr double undoSeconds = 10;

    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        std::function<Instant()> now;
        // The model's operations, through which a call's end asks for the automatic stop, the
        // lapse ends the window and the window's end stops the recording.
        std::shared_ptr<CentralModelFlows> flows;
        // Nothing: the lapse is logged as skipped, and sleep or quit ends the window.
        ScheduleAfter scheduleAfter;
        // Runs the call-end watcher with each recording; nothing: no call end is watched.
        std::shared_ptr<RecordingHealthRuntime> healthRuntime;
        // Builds the call-end watcher over the call audio's silence reader.
        MakeCallEndWatcher makeCallEndWatcher;
    };

    // Throws std::invalid_argument without either executor, the clock, the model's operations or
    // the watcher's factory.
    // The model must outlive the flow.
    AutoStopFlow(Dependencies dependencies, AutoStopModel& model);

    // Once: the health runtime starts and stops the watcher with each recording, and its end of a
    // call reaches `callDidEnd` on the main thread. A watcher already there is kept.
    void startCallEndWatching();
    void callDidEnd();
    // Pauses the recording and opens the undo window; one window at a time.
    void autoStop(AutoStopReason reason);
    // The end of the undo window, from the lapse, sleep or quit.
    void settle();
    // Stops at once for a write that cannot go on.
    void stopForWriteFailure(WriteStopReason reason);

    // The Halo's note and its undo.
    void showNote(const RecordingAutoStop& stop);
    void endNote(bool kept);
    bool undoFromHalo();
    void setOnAutoStopped(OnAutoStopped hook) { onAutoStopped_ = std::move(hook); }
    void setOnSettled(OnSettled hook) { onSettled_ = std::move(hook); }

  private:
    bool resume();
    void cancelLapse();
    void announceStorageUnavailableStop(const std::string& folder);
    void announceWriteFailureStop(WriteStopReason reason, const Uuid& itemId);

    Dependencies deps_;
    AutoStopModel& model_;
    std::function<void()> cancelLapse_;
    OnAutoStopped onAutoStopped_;
    OnSettled onSettled_;
};

}  // namespace ruzovired
