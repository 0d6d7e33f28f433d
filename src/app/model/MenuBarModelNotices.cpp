/*
 * Decides what a request to record leads to, and handles the answers to the notice about silence
 * on both sides. recordRequested() runs through ordered checks, and the first that applies ends
 * it: already under way, already recorded, kill switch, no decision, skip, not yet due. Only an
 * agreed meeting that is due, pressed or without a start time reaches startAgreedRecording(). The
 * two notice handlers act only if the notice belongs to the live session.
 */
#include <chrono>

#include "consent/ConsentStore.h"
#include "diagnostics/LogEvent.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "notifications/notes/NotesReadyNotification.h"

namespace ruzovired {
namespace {

constexpr const char* noticesKillSwitchSentence =
    "Recording is paused for your organization — ask an admin to re-enable it.";

void clearPendingConsentFor(MenuBarModel& model, const std::string& meetingId) {
    // A question pending for another meeting stays; only this meeting's own is cleared.
    if (model.pendingConsent() && model.pendingConsent()->externalId == meetingId)
        model.setPendingConsent(std::nullopt);
}

}  // namespace

void MenuBarModel::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    const std::string& id = meeting.externalId;
    // A repeated request for a meeting that is recording or about to start ends here, so it cannot
    // start a second time.
    if (recordingMeetingId_ == id || startingMeetingId_ == id)
        return;
    deps_.flows->refreshRecordedMeetings();
    if (recordedMeetingIds_.contains(id)) {
        clearPendingConsentFor(*this, id);
        return;
    }
    const std::optional<ConsentDecision> decision = consentDecisions().decision(id);
    // Tested before the missing decision, so no consent question is raised while recording is
    // switched off. A stored skip ends quietly, since the user did not want this recording anyway.
    if (killSwitchDisabled_) {
        if (decision && decision->outcome == ConsentOutcome::skip) {
            setPendingConsent(std::nullopt);
        } else {
            setLastError(noticesKillSwitchSentence);
        }
        return;
    }
    if (!decision) {
        setPendingConsent(meeting);
        return;
    }
    if (decision->outcome == ConsentOutcome::skip) {
        setPendingConsent(std::nullopt);
        return;
    }
    // Start times follow the server's clock, so the local time is corrected before they are
    // compared. With a skew of 30 seconds, a local 9:59:40 is 10:00:10 there, and a 10:00:00
    // meeting starts at once instead of being armed.
    const Instant serverNow = deps_.now() + std::chrono::duration_cast<Instant::duration>(
                                                std::chrono::duration<double>(pollClockSkew_));
    if (!pressed && meeting.startsAt && *meeting.startsAt > serverNow) {
        deps_.flows->armMeeting(meeting, decision->disclosureTextVersion, deps_.now());
        return;
    }
    deps_.flows->startAgreedRecording(meeting, decision->disclosureTextVersion, pressed);
}

namespace {

std::optional<std::uint64_t> noticesLiveSession(const std::shared_ptr<RecordingHealthRuntime>& runtime) {
    return runtime ? runtime->monitor()->liveSession() : std::nullopt;
}

}  // namespace

// An answer for a recording that already ended, or for another one, changes nothing.
void MenuBarModel::stopRecordingFromBothSilentNotice(std::optional<std::uint64_t> session) {
    const auto live = noticesLiveSession(deps_.healthRuntime);
    // Both values have to be present. Compared directly, two empty optionals would be equal, and
    // an answer without a session would match when nothing is being recorded.
    if (session && live && *session == *live) {
        eventLog_->record(
            LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stop));
        stopRecording(CaptureStopReason::requested);
        return;
    }
    eventLog_->record(
        LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stale));
}

void MenuBarModel::keepRecordingFromBothSilentNotice(std::optional<std::uint64_t> session) {
    const auto live = noticesLiveSession(deps_.healthRuntime);
    if (session && live && *session == *live) {
        eventLog_->record(
            LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::keep));
        // The runtime cannot be null at this point, because live holds a value only if it was read
        // through it.
        deps_.healthRuntime->monitor()->acknowledgeBothSilence();
        return;
    }
    eventLog_->record(
        LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stale));
}

void MenuBarModel::openOrvikWebApp(const std::string& path) {
    if (!env_ || !deps_.openURL)
        return;
    // Nothing opens when no address can be made from the path and the configured base.
    if (const auto url = NotesReadyNotification::webURL(path, env_->apiBaseURL()))
        deps_.openURL(url->string());
}

}  // namespace ruzovired
