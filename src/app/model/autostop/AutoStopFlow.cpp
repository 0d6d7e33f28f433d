/*
 * Stops a recording without the user asking, along two paths. A call's end goes through callDidEnd
 * and the model's operations to a pause with an undo window, which either resume closes by
 * continuing the recording or settle closes by stopping it. A failed write skips the window and
 * stops directly. Both paths report only after the stop has ended, through afterCaptureStops,
 * because whether the recording was kept is read at that point. The pending stop held by the model
 * is the shared state: it is cleared first when a window closes, so a second closer does nothing.
 */
#include "model/autostop/AutoStopFlow.h"

#include <stdexcept>
#include <utility>
#include <variant>

#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/calls/CallEndWatcher.h"
#include "model/CaptureSessionControl.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/autostop/AutoStopModel.h"
#include "settings/MeetingEndPolicy.h"
#include "storage/RecordingStore.h"
#include "support/Executor.h"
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

// The system clock normally counts in whole ticks, so the seconds, held as a double, need an
// explicit cast before they can be added. With undoSeconds at 10, a note shown at 12:00:00 gets
// the deadline 12:00:10.
AutoStopFlow::Instant undoDeadlineFrom(AutoStopFlow::Instant now) {
    return now + std::chrono::duration_cast<AutoStopFlow::Instant::duration>(
                     std::chrono::duration<double>(AutoStopFlow::undoSeconds));
}

}  // namespace

AutoStopFlow::AutoStopFlow(Dependencies dependencies, AutoStopModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("AutoStopFlow", deps_.mainExecutor, "a main executor");
    requireCollaborator("AutoStopFlow", deps_.background, "a background executor");
    requireCollaborator("AutoStopFlow", deps_.now, "a clock");
    requireCollaborator("AutoStopFlow", deps_.flows, "the model's operations");
    requireCollaborator("AutoStopFlow", deps_.makeCallEndWatcher, "a call-end watcher factory");
}

// The watcher fires on its own queue; the flow is reached only on the main thread, if still there.
void AutoStopFlow::startCallEndWatching() {
    // An existing watcher ends the call here, which makes a repeated start harmless and avoids two
    // watchers reporting the same call end.
    const auto health = deps_.healthRuntime;
    if (!health || health->callEndWatcher())
        return;
    // The callback captures the monitor itself, not this flow, so reading the silence from the
    // watcher's queue touches no main-thread state.
    auto watcher =
        deps_.makeCallEndWatcher([monitor = health->monitor()] { return monitor->themSilentSeconds(); });
    if (!watcher)
        return;
    // The weak pointer is locked only inside the posted work: the flow may go away between the
    // watcher's report and the main thread's turn, and the watcher must not keep it alive.
    watcher->setOnCallEnded([flow = weak_from_this(), main = deps_.mainExecutor] {
        main->post([flow] {
            if (const auto self = flow.lock())
                self->callDidEnd();
        });
    });
    health->setCallEndWatcher(std::move(watcher));
}

void AutoStopFlow::callDidEnd() {
    const auto session = model_.recordingSession();
    // A session without an item id does not count as recording, so the policy sees false both
    // before the first build and between recordings.
    const bool recording = session && session->itemId();
    const auto action = MeetingEndPolicy::callEndAction(model_.stopsAtMeetingEnd(), recording);
    // Any other action of the policy leaves the recording running. The stop is asked for through
    // the model's operations and not by calling autoStop here.
    if (const auto* stop = std::get_if<MeetingEndAction::AutoStop>(&action.value))
        deps_.flows->autoStopRecording(stop->reason);
}

// One undo window at a time; a paused session is the user's own pause and is left alone.
void AutoStopFlow::autoStop(AutoStopReason reason) {
    if (model_.pendingAutoStop())
        return;
    const auto session = model_.recordingSession();
    // The item id is kept with the stop, so that resume and settle can later tell this recording
    // from one that started afterwards.
    const std::optional<Uuid> itemId = session ? session->itemId() : std::nullopt;
    if (!itemId || session->isPaused())
        return;
    const auto meetingId = model_.recordingMeetingId();
    const std::optional<std::string> joinProvider =
        meetingId ? model_.joinProvider(*meetingId) : std::nullopt;
    std::optional<std::string> callAppName;
    // Only a call's end has an application to name. Without a runtime, a CallEndWatcher or a held
    // call the name stays empty, and the stop goes ahead all the same.
    if (reason == AutoStopReason::callEnded && deps_.healthRuntime) {
        const auto watcher = std::dynamic_pointer_cast<CallEndWatcher>(deps_.healthRuntime->callEndWatcher());
        if (const auto held = watcher ? watcher->lastHeldCall() : std::nullopt)
            callAppName = held->displayName(joinProvider);
    }
    // The pause comes before the pending stop is published and the lapse is scheduled, so nothing
    // is recorded during the undo window and resume finds the paused session it requires.
    session->pause();
    const RecordingAutoStop stop{reason, *itemId, meetingId, callAppName};
    model_.setPendingAutoStop(stop);
    if (hookInstalledOrLogged(deps_.scheduleAfter, "the auto-stop's undo lapse")) {
        // The lapse ends the window through the model's operations. Its cancel is kept so that an
        // undo or an earlier end can call it off.
        cancelLapse_ = deps_.scheduleAfter(undoSeconds, [flow = weak_from_this()] {
            if (const auto self = flow.lock())
                self->deps_.flows->finishPendingAutoStop();
        });
    }
    if (hookInstalledOrLogged(onAutoStopped_, "the Halo's auto-stop card"))
        onAutoStopped_(stop);
}

void AutoStopFlow::cancelLapse() {
    // The stored cancel is emptied before it runs, so it is called at most once, and a call with
    // no lapse scheduled does nothing.
    if (const auto cancel = std::exchange(cancelLapse_, {}))
        cancel();
}

bool AutoStopFlow::resume() {
    const auto pending = model_.pendingAutoStop();
    const auto session = model_.recordingSession();
    if (!pending || !session)
        return false;
    const RecordingAutoStop stop = *pending;
    // An undo is refused when another recording has taken over or when the session is no longer
    // paused, for example because it was resumed by hand. The pending stop is left in place in
    // that case.
    if (session->itemId() != stop.itemId || !session->isPaused())
        return false;
    // The window is closed before the session resumes, so a lapse cannot stop a recording that is
    // running again.
    model_.setPendingAutoStop(std::nullopt);
    cancelLapse();
    session->resume();
    if (hookInstalledOrLogged(onSettled_, "the Halo's auto-stop outcome (undone)"))
        onSettled_(stop, AutoStopOutcome::undone());
    return true;
}

// Whichever comes first of the lapse, sleep and quit ends the window; the others find nothing.
void AutoStopFlow::settle() {
    const auto pending = model_.pendingAutoStop();
    if (!pending)
        return;
    const RecordingAutoStop stop = *pending;
    // Cleared before the stop is requested, so a further call to settle, from the lapse or from
    // sleep, returns at the check above.
    model_.setPendingAutoStop(std::nullopt);
    cancelLapse();
    const auto session = model_.recordingSession();
    // If the session now holds another item, that recording is left running; the window still
    // closes and its outcome is still reported.
    if (session && session->itemId() == stop.itemId)
        deps_.flows->stopRecording(stop.reason == AutoStopReason::callEnded
                                       ? CaptureStopReason::callEnded
                                       : CaptureStopReason::meetingEnded);
    // The finalized state is asked for inside the callback, since it is settled only when the stop
    // has ended. The stop is captured by value because the model's pending one is already gone.
    model_.afterCaptureStops([flow = weak_from_this(), stop] {
        const auto self = flow.lock();
        if (self && hookInstalledOrLogged(self->onSettled_, "the Halo's auto-stop outcome (stopped)"))
            self->onSettled_(stop, AutoStopOutcome::finalized(self->model_.isFinalized(stop.itemId)));
    });
}

void AutoStopFlow::showNote(const RecordingAutoStop& stop) {
    // The model's own deadline is preferred, so showing the note again does not restart the
    // countdown; a full window from now is used only when the model has none.
    const Instant deadline = model_.pendingAutoStopDeadline().value_or(undoDeadlineFrom(deps_.now()));
    model_.setHaloSurface(HaloSurface(HaloAutoStopNote{stop, deadline}));
}

// The first sentence stays; a classify card that waited for the recording's end takes the note's place.
void AutoStopFlow::endNote(bool kept) {
    // This general sentence is only a fallback: an error already shown is more specific and must
    // not be overwritten.
    if (!kept && !model_.errorShown())
        model_.setLastError(autoStopNotSavedSentence);
    const auto surface = model_.haloSurface();
    // Another surface may have replaced the note by now, and only the note itself may be taken
    // down or swapped for the card.
    if (!surface || !surface->get<HaloAutoStopNote>())
        return;
    if (const auto card = model_.pendingClassification()) {
        model_.setHaloSurface(HaloSurface(HaloClassify{card}));
    } else {
        model_.setHaloSurface(std::nullopt);
    }
}

// The undo that resumed shows the pill again; one that came too late takes a leftover note away.
bool AutoStopFlow::undoFromHalo() {
    if (resume()) {
        model_.updateHaloRecordingSurface();
        return true;
    }
    // Only a note is cleared here; whatever else the Halo shows meanwhile stays.
    const auto surface = model_.haloSurface();
    if (surface && surface->get<HaloAutoStopNote>())
        model_.setHaloSurface(std::nullopt);
    return false;
}

// Each sentence is set once the stop has ended, so it replaces whatever the stop itself left.
void AutoStopFlow::stopForWriteFailure(WriteStopReason reason) {
    const auto session = model_.recordingSession();
    const std::optional<Uuid> itemId = session ? session->itemId() : std::nullopt;
    if (!itemId)
        return;
    if (reason == WriteStopReason::storageUnavailable) {
        const auto store = model_.recordingStore();
        // The folder's name is read before the stop and captured as text, so the later
        // announcement does not need the store. A root ending in /Recordings gives "Recordings".
        const std::string folder = store ? store->rootURL().filename().string() : "the recordings folder";
        deps_.flows->stopRecording(CaptureStopReason::storageUnavailable);
        model_.afterCaptureStops([flow = weak_from_this(), folder] {
            if (const auto self = flow.lock())
                self->announceStorageUnavailableStop(folder);
        });
        return;
    }
    const bool diskFull = reason == WriteStopReason::diskFull;
    // Storage that went away was handled above, so what is not a full disk counts as repeated
    // write failures from here on.
    deps_.flows->stopRecording(diskFull ? CaptureStopReason::diskFull : CaptureStopReason::writeFailures);
    model_.afterCaptureStops([flow = weak_from_this(), reason, itemId = *itemId] {
        if (const auto self = flow.lock())
            self->announceWriteFailureStop(reason, itemId);
    });
}

void AutoStopFlow::announceStorageUnavailableStop(const std::string& folder) {
    model_.setLastError("Recording stopped: " + folder +
                        " is no longer available. Everything up to the last few seconds is saved there.");
    // Placing a notice blocks on the notification server, so it runs on the background executor.
    // The hook is copied into the task, which then needs neither the flow nor the model.
    if (const auto place = model_.storageUnavailableStopNotice();
        hookInstalledOrLogged(place, "the storage-unavailable stop notice"))
        deps_.background->post([place, folder] { place(folder); });
}

void AutoStopFlow::announceWriteFailureStop(WriteStopReason reason, const Uuid& itemId) {
    const bool diskFull = reason == WriteStopReason::diskFull;
    // Runs after the stop has ended, so this tells whether the audio was really kept. The sentence
    // and the notice both use the one answer and cannot disagree.
    const bool kept = model_.isFinalized(itemId);
    if (diskFull) {
        model_.setLastError(kept ? diskFullKeptSentence : diskFullLostSentence);
    } else {
        model_.setLastError(kept ? writeFailuresKeptSentence : writeFailuresLostSentence);
    }
    if (const auto place = model_.writeFailureStopNotice();
        hookInstalledOrLogged(place, "the write-failure stop notice"))
        deps_.background->post([place, reason, kept] { place(reason, kept); });
}

}  // namespace ruzovired
