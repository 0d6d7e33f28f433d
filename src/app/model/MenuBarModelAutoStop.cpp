/*
 * Ends a recording without the user asking, either behind an undo window or at once. When the
 * watcher reports a call's end, callDidEnd leads to autoStopRecording, which pauses the session,
 * stores the pending stop and schedules its lapse. From there resumeAfterAutoStop continues the
 * same recording, or settlePendingAutoStop stops it; both clear the pending stop first, so
 * whichever runs second finds nothing. Disk and storage failures skip the window:
 * autoStopFullDiskRecording stops directly. Final outcomes are announced through
 * afterCaptureStops, because whether the item was kept is known only then.
 */
#include <algorithm>
#include <chrono>

#include "capture/pulse/PulseProcessActivity.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/calls/CallEndWatcher.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/BundleIdentifier.h"
#include "support/Clocks.h"
#include "support/Executor.h"
#include "support/QueueTickScheduler.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

constexpr const char* autoStopNotSavedSentence = "Recording stopped, but the recording could not be saved.";
constexpr const char* diskFullKeptSentence =
    "Recording stopped \u2014 your disk is full. The audio so far was kept.";
constexpr const char* diskFullLostSentence =
    "Recording stopped \u2014 your disk is full, and the recording could not be saved.";
constexpr const char* writeFailuresKeptSentence =
    "Recording stopped \u2014 Orvik couldn't save audio to disk. The audio so far was kept.";
constexpr const char* writeFailuresLostSentence =
    "Recording stopped \u2014 Orvik couldn't save audio to disk, and the recording could not be saved.";

// Instant's own duration needs an explicit cast, since chrono does not turn floating-point seconds
// into whole ticks by itself. On a nanosecond clock, 6.5 seconds would become 6,500,000,000 ticks;
// any part below one tick is cut off.
MenuBarModel::Instant autoStopDeadlineFrom(MenuBarModel::Instant now) {
    return now + std::chrono::duration_cast<MenuBarModel::Instant::duration>(
                     std::chrono::duration<double>(MenuBarModel::autoStopUndoSeconds));
}

}  // namespace

// The watcher fires on its own queue; the model is reached only on the main thread, if still there.
// The application's own streams carry its identifier and are never taken for the call.
void MenuBarModel::startCallEndWatching() {
    // A watcher that is already set makes a second call do nothing, so the callback is not
    // registered twice.
    const auto health = deps_.healthRuntime;
    if (!health || health->callEndWatcher())
        return;
    // The monitor is asked at each call of the lambda, so the watcher sees the silence as it is
    // then, not as it was at the start.
    auto themSilentSeconds = [monitor = health->monitor()] { return monitor->themSilentSeconds(); };
    std::shared_ptr<CallEndWatcher> watcher;
    if (makeCallEndWatcher) {
        watcher = makeCallEndWatcher(std::move(themSilentSeconds));
    } else {
        watcher = std::make_shared<CallEndWatcher>(
            std::make_shared<PulseProcessActivity>(), std::make_shared<SystemCaptureClock>(),
            CallEndWatcher::makeTicker(), std::string(kBundleIdentifier), std::move(themSilentSeconds));
    }
    // An installed factory may hand back null; then nothing is stored and a later call can try
    // again.
    if (!watcher)
        return;
    // The weak pointer travels through the watcher's queue but is tested only inside the job
    // posted to the main executor. Testing it earlier would leave a gap in which the model could
    // be destroyed.
    QPointer<MenuBarModel> self(this);
    watcher->setOnCallEnded([self, main = deps_.mainExecutor] {
        main->post([self] {
            if (self)
                self->callDidEnd();
        });
    });
    health->setCallEndWatcher(std::move(watcher));
}

// One undo window at a time; a paused session is the user's own pause and is left alone.
void MenuBarModel::autoStopRecording(AutoStopReason reason) {
    if (pendingAutoStop_)
        return;
    const auto session = recordingSession_;
    // A session without an item id counts as not recording, the same test callDidEnd makes.
    const std::optional<Uuid> itemId = session ? session->itemId() : std::nullopt;
    if (!itemId || session->isPaused())
        return;
    // The provider only helps to name the call's app below. It stays empty when the recording has
    // no meeting or the meeting is no longer in the last polled list.
    std::optional<std::string> joinProvider;
    if (recordingMeetingId_) {
        const auto meeting = std::find_if(
            lastPolledMeetings_.begin(), lastPolledMeetings_.end(),
            [&](const RuzoviredMeeting& each) { return each.externalId == *recordingMeetingId_; });
        if (meeting != lastPolledMeetings_.end())
            joinProvider = meeting->joinProvider;
    }
    std::optional<std::string> callAppName;
    if (reason == AutoStopReason::callEnded && deps_.healthRuntime) {
        // The held call is read through the concrete watcher type; a watcher of another type gives
        // null here, and the stop goes ahead without an app name.
        const auto watcher = std::dynamic_pointer_cast<CallEndWatcher>(deps_.healthRuntime->callEndWatcher());
        if (const auto held = watcher ? watcher->lastHeldCall() : std::nullopt)
            callAppName = held->displayName(joinProvider);
    }
    // Pausing instead of stopping is what makes the undo possible: the item stays open, and
    // resumeAfterAutoStop accepts only a session that is still paused.
    session->pause();
    // The item id goes into the stop so that the undo and the final stop can each check they still
    // deal with the same recording.
    const RecordingAutoStop stop{reason, *itemId, recordingMeetingId_, callAppName};
    setPendingAutoStop(stop);
    // The model's own scheduling hook wins over the one from the dependencies when it is set.
    const auto& schedule = scheduleAutoStopLapse ? scheduleAutoStopLapse : deps_.scheduleAfter;
    if (hookInstalledOrLogged(schedule, "the auto-stop's undo lapse")) {
        QPointer<MenuBarModel> self(this);
        // The returned cancel function is kept so that an undo or an earlier settlement can call
        // off the lapse.
        cancelAutoStopLapse_ = schedule(autoStopUndoSeconds, [self] {
            if (self)
                self->finishPendingAutoStop();
        });
    }
    if (hookInstalledOrLogged(haloOnRecordingAutoStopped_, "the Halo's auto-stop card"))
        haloOnRecordingAutoStopped_(stop);
}

// The setting is read when the call ends, so a change made during the recording counts.
void MenuBarModel::callDidEnd() {
    const bool recording = recordingSession_ && recordingSession_->itemId();
    if (recording && stopAtMeetingEnd_)
        deps_.flows->autoStopRecording(AutoStopReason::callEnded);
}

// Returns true only when the recording really goes on. If another item is being recorded, or the
// session is no longer paused, it returns false and leaves the pending stop and its lapse as they
// were.
bool MenuBarModel::resumeAfterAutoStop() {
    if (!pendingAutoStop_ || !recordingSession_)
        return false;
    const RecordingAutoStop stop = *pendingAutoStop_;
    if (recordingSession_->itemId() != stop.itemId || !recordingSession_->isPaused())
        return false;
    setPendingAutoStop(std::nullopt);
    // The cancel function is moved out before it is called, which leaves the member empty, so it
    // cannot be called a second time.
    if (const auto cancel = std::exchange(cancelAutoStopLapse_, {}))
        cancel();
    recordingSession_->resume();
    if (hookInstalledOrLogged(haloOnAutoStopSettled_, "the Halo's auto-stop outcome (undone)"))
        haloOnAutoStopSettled_(stop, AutoStopOutcome::undone());
    return true;
}

// Whichever comes first of the lapse, sleep and quit ends the window; the others find nothing.
void MenuBarModel::settlePendingAutoStop() {
    if (!pendingAutoStop_)
        return;
    // A copy is needed because the next line empties the member, while the reason and item id are
    // still used below and in the later callback.
    const RecordingAutoStop stop = *pendingAutoStop_;
    setPendingAutoStop(std::nullopt);
    if (const auto cancel = std::exchange(cancelAutoStopLapse_, {}))
        cancel();
    // A different item means a new recording has begun since; that one must not be stopped by an
    // old window.
    if (recordingSession_ && recordingSession_->itemId() == stop.itemId)
        stopRecording(stop.reason == AutoStopReason::callEnded ? CaptureStopReason::callEnded
                                                               : CaptureStopReason::meetingEnded);
    // The outcome is worked out inside the callback, since isFinalized asked right after
    // stopRecording could answer before the capture has ended.
    afterCaptureStops([stop](MenuBarModel& model) {
        if (hookInstalledOrLogged(model.haloOnAutoStopSettled_, "the Halo's auto-stop outcome (stopped)"))
            model.haloOnAutoStopSettled_(stop, AutoStopOutcome::finalized(model.isFinalized(stop.itemId)));
    });
}

void MenuBarModel::showHaloAutoStopNote(const RecordingAutoStop& stop) {
    // The stored deadline is preferred so that showing the note again does not lengthen the
    // window; the fallback is a full window from now.
    const Instant deadline = pendingAutoStopDeadline_.value_or(autoStopDeadlineFrom(deps_.now()));
    setHaloSurface(HaloSurface(HaloAutoStopNote{stop, deadline}));
}

// The first sentence stays; a classify card that waited for the recording's end takes the note's place.
void MenuBarModel::endHaloAutoStopNote(bool kept) {
    // The general sentence is used only when no error stands yet, so a more exact message is not
    // overwritten.
    if (!kept && !lastError_)
        setLastError(autoStopNotSavedSentence);
    if (!haloSurface_ || !haloSurface_->get<HaloAutoStopNote>())
        return;
    if (pendingClassification_) {
        setHaloSurface(HaloSurface(HaloClassify{pendingClassification_}));
    } else {
        setHaloSurface(std::nullopt);
    }
}

// The undo that resumed shows the pill again; one that came too late takes a leftover note away.
bool MenuBarModel::undoAutoStopFromHalo() {
    if (resumeAfterAutoStop()) {
        updateHaloRecordingSurface();
        return true;
    }
    if (haloSurface_ && haloSurface_->get<HaloAutoStopNote>())
        setHaloSurface(std::nullopt);
    return false;
}

// Each sentence is set once the stop has ended, so it replaces whatever the stop itself left.
void MenuBarModel::autoStopFullDiskRecording(WriteStopReason reason) {
    const auto session = recordingSession_;
    const std::optional<Uuid> itemId = session ? session->itemId() : std::nullopt;
    if (!itemId)
        return;
    if (reason == WriteStopReason::storageUnavailable) {
        // Only the last part of the path is shown to the user: /data/Recordings gives
        // "Recordings".
        const std::string folder =
            recordingStore_ ? recordingStore_->rootURL().filename().string() : "the recordings folder";
        stopRecording(CaptureStopReason::storageUnavailable);
        afterCaptureStops([folder](MenuBarModel& model) { model.announceStorageUnavailableStop(folder); });
        return;
    }
    // Past the storage case there are two groups: a full disk, and any other reason, which is
    // treated as write failures.
    const bool diskFull = reason == WriteStopReason::diskFull;
    stopRecording(diskFull ? CaptureStopReason::diskFull : CaptureStopReason::writeFailures);
    afterCaptureStops(
        [reason, itemId = *itemId](MenuBarModel& model) { model.announceWriteFailureStop(reason, itemId); });
}

void MenuBarModel::announceStorageUnavailableStop(const std::string& folder) {
    setLastError("Recording stopped: " + folder +
                 " is no longer available. Everything up to the last few seconds is saved there.");
    // The hook and the folder name are copied into the background job, so the job does not touch
    // the model from another thread.
    if (hookInstalledOrLogged(notices_.placeStorageUnavailableStopNotice,
                              "the storage-unavailable stop notice"))
        deps_.background->post(
            [place = notices_.placeStorageUnavailableStopNotice, folder] { place(folder); });
}

void MenuBarModel::announceWriteFailureStop(WriteStopReason reason, const Uuid& itemId) {
    const bool diskFull = reason == WriteStopReason::diskFull;
    // Read here, after the capture has stopped, and used for both the sentence and the notice, so
    // the two cannot disagree.
    const bool kept = isFinalized(itemId);
    if (diskFull) {
        setLastError(kept ? diskFullKeptSentence : diskFullLostSentence);
    } else {
        setLastError(kept ? writeFailuresKeptSentence : writeFailuresLostSentence);
    }
    if (hookInstalledOrLogged(notices_.placeWriteFailureStopNotice, "the write-failure stop notice"))
        deps_.background->post(
            [place = notices_.placeWriteFailureStopNotice, reason, kept] { place(reason, kept); });
}

}  // namespace ruzovired
