/*
 * Gives a recording's start its view of the central model: published ids and errors come from
 * `model_`, while the stops, the folder, the pre-meeting check and the server's clients and stores
 * are reached through `flowMap()`. Two calls take a callback in place of giving a direct answer,
 * so a start goes on inside those callbacks. Nothing is cached here, so each read reflects the
 * model at that moment.
 */
#include "model/recording/ModelRecordingStart.h"

#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/arming/ArmingPass.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

// Returned as a copy, so it stays valid when the starting id is changed afterwards.
std::optional<std::string> ModelRecordingStart::startingMeetingId() const {
    return model_.startingMeetingId();
}

void ModelRecordingStart::setStartingMeetingId(std::optional<std::string> meetingId) {
    model_.setStartingMeetingId(std::move(meetingId));
}

void ModelRecordingStart::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

bool ModelRecordingStart::killSwitchOn() const {
    return model_.killSwitchOn();
}

std::shared_ptr<CaptureSessionControl> ModelRecordingStart::recordingSession() const {
    return model_.recordingSession();
}

std::optional<std::string> ModelRecordingStart::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

// Takes a plain string, so a start can name the recording meeting but not clear it through here.
void ModelRecordingStart::setRecordingMeetingId(std::string meetingId) {
    model_.setRecordingMeetingId(std::move(meetingId));
}

bool ModelRecordingStart::stopUnderWay() const {
    return model_.flowMap().recordingStop().underWay();
}

// The work may run after the caller has returned, so what it captures must stay valid until then.
void ModelRecordingStart::afterStops(std::function<void()> work) {
    model_.flowMap().recordingStop().afterStops(std::move(work));
}

void ModelRecordingStart::rebuildFolderIfMoved() {
    model_.flowMap().recordingsFolderFlow().rebuildIfMoved();
}

// Asked of the server stack on each call; a caller that keeps the pointer goes on using the client
// it was given, even if the stack later hands out another.
std::shared_ptr<AuthorizationClient> ModelRecordingStart::authorizationClient() const {
    return model_.flowMap().serverStack().authorizationClient();
}

std::shared_ptr<AdhocMeetingClient> ModelRecordingStart::adhocClient() const {
    return model_.flowMap().serverStack().adhocClient();
}

std::shared_ptr<AuthorizationStore> ModelRecordingStart::authorizations() const {
    return model_.flowMap().serverStack().authorizations();
}

std::shared_ptr<RecordingStore> ModelRecordingStart::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

// The result comes only through `answered`, where `true` means the meeting must not start.
void ModelRecordingStart::refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                                   std::function<void(bool refused)> answered) {
    model_.flowMap().armingPass().refusedByPreMeetingCheck(meeting, askIfUndecided, std::move(answered));
}

void ModelRecordingStart::keepRecordAnswer(const ConsentDecision& decision) {
    // Taken by reference so that the save goes to the arming pass's own decisions.
    auto& decisions = model_.flowMap().armingPass().consentDecisions();
    // Without a store the answer is not kept, and the caller is not told.
    if (decisions.hasStore())
        decisions.trySave(decision);
}

void ModelRecordingStart::noteStartRefused(const std::vector<HealthReason>& reasons) {
    // With no armed health there is nowhere to note the refusal, and the call does nothing.
    if (ModelInternals::of(model_).armedHealth_)
        ModelInternals::of(model_).armedHealth_->refuseStart(reasons,
                                                             model_.flowMap().armingPass().pollClockNow());
}

RecordingStartModel::Instant ModelRecordingStart::pollClockNow() const {
    return model_.flowMap().armingPass().pollClockNow();
}

std::optional<RuzoviredMeeting> ModelRecordingStart::polledMeeting(
    const std::string& meetingExternalId) const {
    // The borrowed pointer is turned into a copy here, so a start that waits for an answer can
    // keep the meeting without depending on the polled list.
    if (const auto* meeting = ModelInternals::of(model_).polledMeeting(meetingExternalId))
        return *meeting;
    return std::nullopt;
}

void ModelRecordingStart::clearPendingConsent() {
    model_.setPendingConsent(std::nullopt);
}

void ModelRecordingStart::dropClassifyCard() {
    // Cleared before the sync, so that the surface choice no longer finds a classification
    // waiting.
    model_.setPendingClassification(nullptr);
    model_.flowMap().haloSurfaceChoice().syncClassify();
}

std::optional<HaloSurface> ModelRecordingStart::haloSurface() const {
    return model_.haloSurface();
}

// Takes a surface and not an optional, so a start can replace what the Halo shows but not empty
// it.
void ModelRecordingStart::setHaloSurface(HaloSurface surface) {
    model_.setHaloSurface(std::move(surface));
}

std::optional<RuzoviredIdentity> ModelRecordingStart::signedInIdentity() const {
    return model_.signedInIdentity();
}

}  // namespace ruzovired
