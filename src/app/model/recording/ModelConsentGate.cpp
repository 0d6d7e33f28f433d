/*
 * Passes the consent gate's questions and orders on to the central model and keeps no result of
 * its own. Plain state such as the kill switch, the waiting meeting or the last error goes
 * straight to `model_`, and a few reads go through `ModelInternals`. The rest is fetched from
 * `flowMap()` anew on each call, so no flow is held between two calls. Answers and skips end in
 * the meeting decisions, while the two mint calls go to the recording start.
 */
#include "model/recording/ModelConsentGate.h"

#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingNudge.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/library/RecordedMeetings.h"
#include "model/recording/RecordingStart.h"

namespace ruzovired {

// Hands on a reference, not a copy: code that still needs the old surface after a change has to
// copy it first.
const std::optional<HaloSurface>& ModelConsentGate::surface() const {
    return ModelInternals::haloSurface(model_);
}

// Carries no reason, unlike `showSurface`. Passing nothing is allowed.
void ModelConsentGate::setSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

void ModelConsentGate::showSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) {
    model_.showHaloSurface(std::move(surface), reason);
}

const std::optional<RuzoviredMeeting>& ModelConsentGate::pendingConsent() const {
    return model_.pendingConsent();
}

// A meeting reached through the reference from `pendingConsent()` may no longer be there after
// this call, so copy it before clearing if it is still to be recorded or skipped.
void ModelConsentGate::clearPendingConsent() {
    model_.setPendingConsent(std::nullopt);
}

bool ModelConsentGate::killSwitchOn() const {
    return model_.killSwitchOn();
}

const std::optional<std::string>& ModelConsentGate::startingMeetingId() const {
    return model_.startingMeetingId();
}

void ModelConsentGate::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

std::vector<UpcomingMeetingRow> ModelConsentGate::upcomingRows() const {
    return model_.meetings().rows();
}

const std::set<std::string>& ModelConsentGate::recordedMeetingIds() const {
    return model_.flowMap().recordedMeetings().ids();
}

std::optional<UpcomingMeetingRow> ModelConsentGate::nextMeetingRow() const {
    return ModelInternals::of(model_).nextMeetingRow();
}

// The pointer is borrowed and can be null; check it, and copy the meeting if it is needed beyond
// the current step.
const RuzoviredMeeting* ModelConsentGate::polledMeeting(const std::string& meetingExternalId) const {
    return ModelInternals::of(model_).polledMeeting(meetingExternalId);
}

std::optional<ConsentDecision> ModelConsentGate::consentDecision(const std::string& meetingExternalId) const {
    return model_.flowMap().armingPass().consentDecisions().decision(meetingExternalId);
}

std::optional<RuzoviredIdentity> ModelConsentGate::signedInIdentity() const {
    return model_.signedInIdentity();
}

// Same clock of the arming pass that the recording start reads, so times taken on both sides can
// be compared.
ModelConsentGate::Instant ModelConsentGate::pollClockNow() const {
    return model_.flowMap().armingPass().pollClockNow();
}

std::optional<HaloNudge> ModelConsentGate::cornerCard(const std::string& meetingExternalId) const {
    return model_.flowMap().meetingNudge().cornerCard(meetingExternalId);
}

// Id, start and end are taken from the meeting, but the title comes separately from the caller.
// The last argument points at the caller's own object, so it is good only as long as that object
// lives.
HaloNudge ModelConsentGate::cornerCardFor(const RuzoviredMeeting& meeting, const std::string& title,
                                          Instant now) const {
    return model_.flowMap().meetingNudge().cornerCardModel(meeting.externalId, title, meeting.startsAt,
                                                           meeting.endsAt, now, &meeting);
}

void ModelConsentGate::answerNudge() {
    model_.flowMap().meetingNudge().answer();
}

void ModelConsentGate::skipMeeting(const RuzoviredMeeting& meeting) {
    model_.flowMap().meetingDecisions().skipMeeting(meeting);
}

void ModelConsentGate::skipNextMeeting() {
    model_.flowMap().meetingDecisions().skipNextMeeting();
}

void ModelConsentGate::skipConsent() {
    model_.flowMap().meetingDecisions().skipConsent();
}

void ModelConsentGate::unskipMeeting(const std::string& meetingExternalId) {
    model_.flowMap().meetingDecisions().unskipMeeting(meetingExternalId);
}

void ModelConsentGate::commitConfirmed(const RuzoviredMeeting& meeting, Instant decidedAt) {
    model_.flowMap().meetingDecisions().commitConfirmed(meeting, decidedAt);
}

// The disclosure version and the final `true` are fixed here, so a meeting started from the gate
// cannot be minted with other values; only the decision time varies.
void ModelConsentGate::mintAndStart(const RuzoviredMeeting& meeting, Instant decidedAt) {
    model_.flowMap().recordingStart().mintAndStart(meeting, MeetingDecisions::currentDisclosureTextVersion,
                                                   decidedAt, true);
}

// No decision time or disclosure version is passed on this way.
void ModelConsentGate::mintAdhocAndStart(const RuzoviredMeeting& meeting) {
    model_.flowMap().recordingStart().mintAdhocAndStart(meeting);
}

}  // namespace ruzovired
