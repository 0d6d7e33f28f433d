/*
 * Turns calls on the model's flows into lines of text, so that a test can compare what was asked
 * for and in which order. The overrides here build a line from the call's name and, for some, an
 * id, version or reason, then pass it to `note`, which adds it to `calls` and to the shared
 * `journal` if there is one. No real flow runs. Two overrides go further: `retryUpload` keeps its
 * callback for the test, and `recordNowFromHalo` answers from preset fields.
 */
#include "model/doubles/RecordingModelFlows.h"

#include <algorithm>

#include "support/RawValue.h"

namespace ruzovired {

namespace {

// Looks the name up by the position of the alternative that `value` holds, so the names must stand
// in the order of those alternatives: index 3 gives "skippedFloor". A new alternative needs its
// name added at the same position.
std::string outcomeName(const MeetingPoller::PollOutcome& outcome) {
    static constexpr const char* names[] = {
        "polled",        "failed",    "failedFromCache",         "skippedFloor",
        "skippedRepair", "misconfig", "skippedRecordingDisabled"};
    return names[outcome.value.index()];
}

}  // namespace

void RecordingModelFlows::note(std::string line) {
    // The journal takes its copy first, because the line is moved into `calls` afterwards and
    // can't be relied on after that.
    if (journal)
        journal->push_back(line);
    calls.push_back(std::move(line));
}

// Compares whole lines, so "skipMeeting" does not count "skipMeeting m-1"; the id has to be part
// of what is asked for.
std::size_t RecordingModelFlows::count(const std::string& line) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), line));
}

void RecordingModelFlows::applyPollOutcome(const MeetingPoller::PollOutcome& outcome,
                                           const std::shared_ptr<MeetingPolling>&) {
    note("applyPollOutcome " + outcomeName(outcome));
}
void RecordingModelFlows::skipMeeting(const RuzoviredMeeting& meeting) {
    note("skipMeeting " + meeting.externalId);
}
// The pressed flag is left out of the line, unlike in `startAgreedRecording`, so a test can't tell
// the two cases apart here.
void RecordingModelFlows::recordRequested(const RuzoviredMeeting& meeting, bool) {
    note("recordRequested " + meeting.externalId);
}
void RecordingModelFlows::armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                     std::chrono::system_clock::time_point) {
    note("armMeeting " + meeting.externalId + " v" + std::to_string(disclosureTextVersion));
}
void RecordingModelFlows::startAgreedRecording(const RuzoviredMeeting& meeting,
                                               std::int64_t disclosureTextVersion, bool pressed) {
    // Meeting m-1 with text version 3, started by a press, gives "startAgreedRecording m-1 v3
    // pressed".
    note("startAgreedRecording " + meeting.externalId + " v" + std::to_string(disclosureTextVersion) +
         (pressed ? " pressed" : " unpressed"));
}
void RecordingModelFlows::stopRecording(CaptureStopReason reason) {
    note("stopRecording " + std::string(rawValue(reason)));
}
void RecordingModelFlows::autoStopRecording(AutoStopReason reason) {
    note("autoStopRecording " + std::string(rawValue(reason)));
}
// The write reason is first mapped to a capture reason, so the line ends in the same wording
// `stopRecording` would use for that reason.
void RecordingModelFlows::autoStopFullDiskRecording(WriteStopReason reason) {
    note("autoStopFullDiskRecording " + std::string(rawValue(captureStopReason(reason))));
}
void RecordingModelFlows::finishPendingAutoStop() {
    note("finishPendingAutoStop");
}
void RecordingModelFlows::showHaloStopCard() {
    note("showHaloStopCard");
}
void RecordingModelFlows::kickAdhocOwedDrain(const AdhocOwedDrain::Scope&) {
    note("kickAdhocOwedDrain");
}
void RecordingModelFlows::resetPreMeetingReminders() {
    note("resetPreMeetingReminders");
}
void RecordingModelFlows::refreshRecordedMeetings() {
    note("refreshRecordedMeetings");
}
void RecordingModelFlows::syncHaloClassify() {
    note("syncHaloClassify");
}
void RecordingModelFlows::syncHaloSignIn() {
    note("syncHaloSignIn");
}
void RecordingModelFlows::clearConsentSurfaces() {
    note("clearConsentSurfaces");
}
void RecordingModelFlows::completePairing(const std::string& url) {
    note("completePairing " + url);
}
void RecordingModelFlows::withdrawAllMeetingNotifications() {
    note("withdrawAllMeetingNotifications");
}
void RecordingModelFlows::withdrawNotesReadyNotifications() {
    note("withdrawNotesReadyNotifications");
}
void RecordingModelFlows::startNotifications() {
    note("startNotifications");
}
void RecordingModelFlows::startHaloCallDetection() {
    note("startHaloCallDetection");
}
void RecordingModelFlows::startCallEndWatching() {
    note("startCallEndWatching");
}
void RecordingModelFlows::refreshNotificationAuthorization() {
    note("refreshNotificationAuthorization");
}
void RecordingModelFlows::refreshPermissionGrants() {
    note("refreshPermissionGrants");
}
void RecordingModelFlows::presentFirstRunIfNeeded() {
    note("presentFirstRunIfNeeded");
}

void RecordingModelFlows::retryUpload(const Uuid& itemId,
                                      std::function<void(std::optional<std::string>)> done) {
    note("retryUpload " + itemId.string());
    // The callback is kept and not called, so the upload stays unanswered until the test calls the
    // second half of the pair.
    retries.emplace_back(itemId, std::move(done));
}
bool RecordingModelFlows::recordNowFromHalo(std::chrono::system_clock::time_point) {
    note("recordNowFromHalo");
    // The hook runs before the return, so whatever it sets is in place when the caller sees false.
    // It may be left unset: calling an empty `std::function` would throw.
    if (!recordNowAnswer && refuseRecordNow)
        refuseRecordNow();
    return recordNowAnswer;
}

}  // namespace ruzovired
