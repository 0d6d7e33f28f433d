/*
 * Gathers what the Halo's surface choice weighs when it picks a card, and carries its decisions
 * back. Questions are answered by the model or by the flow that owns the candidate, and nothing is
 * stored here, so each answer is as fresh as its call. The sync, drop, stop and mark methods act
 * on those same flows, which means a value read before one of them may be out of date after it.
 */
#include "model/halo/ModelSurfaceChoice.h"

#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingNudge.h"
#include "model/halo/UnplannedCalls.h"
#include "model/library/RecordedMeetings.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/recording/ConsentGate.h"
#include "model/signin/SignInCard.h"

namespace ruzovired {

std::optional<HaloSurface> ModelSurfaceChoice::haloSurface() const {
    return model_.haloSurface();
}

void ModelSurfaceChoice::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

// The time and the promoted row come from the caller, so the flow judges the nudge against the
// same moment and meeting that the surface choice is using.
std::optional<HaloNudge> ModelSurfaceChoice::nudgeCandidate(
    Instant now, const std::optional<UpcomingMeetingRow>& promoted) const {
    return model_.flowMap().meetingNudge().candidate(now, promoted, false);
}

bool ModelSurfaceChoice::nudgeAnswered(const std::string& meetingExternalId) const {
    return model_.flowMap().meetingNudge().answered(meetingExternalId);
}

void ModelSurfaceChoice::markCallAnswered(const Uuid& callId) {
    model_.flowMap().unplannedCalls().markAnswered(callId);
}

void ModelSurfaceChoice::stopPreRoll() {
    model_.flowMap().consentGate().stopPreRoll();
}

bool ModelSurfaceChoice::chosenMeetingIsStillOnOffer(const std::string& meetingExternalId) const {
    return model_.flowMap().consentGate().chosenMeetingIsStillOnOffer(meetingExternalId);
}

std::shared_ptr<ClassifyCard> ModelSurfaceChoice::pendingClassification() const {
    return model_.pendingClassification();
}

// A null card stands for none waiting, the same value HaloEntryPoints::clearPendingClassification
// sets.
void ModelSurfaceChoice::dropPendingClassification() {
    model_.setPendingClassification(nullptr);
}

std::optional<RuzoviredMeeting> ModelSurfaceChoice::pendingConsent() const {
    return model_.pendingConsent();
}

std::optional<std::string> ModelSurfaceChoice::consentGateEscapedId() const {
    return model_.flowMap().consentGate().escapedId();
}

void ModelSurfaceChoice::syncConsentGate() {
    model_.flowMap().consentGate().sync();
}

// Only the presence of a candidate counts here. The candidate itself is dropped, and syncSignIn is
// the separate step that acts on the flow.
bool ModelSurfaceChoice::signInCardWanted() const {
    return model_.flowMap().signInCard().candidate().has_value();
}

void ModelSurfaceChoice::syncSignIn() {
    model_.flowMap().signInCard().sync();
}

// Not const, unlike the questions around it, so it should not be treated as a plain read that can
// be repeated freely.
std::optional<HaloOnboarding> ModelSurfaceChoice::advancedOnboarding() {
    return model_.flowMap().firstRunOnboarding().advanced();
}

// The health runtime is an optional dependency. Without one the result is empty, which callers
// must keep apart from any real health state.
std::optional<RecordingHealthState> ModelSurfaceChoice::healthState() const {
    const auto& runtime = ModelInternals::of(model_).deps_.healthRuntime;
    return runtime ? std::optional(runtime->health()->state()) : std::nullopt;
}

PreMeetingCheckResult ModelSurfaceChoice::armingCheck() const {
    return model_.flowMap().armingPass().armingCheck();
}

// The first-run flow answers this as well as firstRunIsComplete and hasRecordings, so the three
// rest on one source.
std::optional<std::string> ModelSurfaceChoice::updateNoteVersion() const {
    return model_.flowMap().firstRunOnboarding().updateNoteVersion();
}

bool ModelSurfaceChoice::firstRunIsComplete() const {
    return model_.flowMap().firstRunOnboarding().isComplete();
}

bool ModelSurfaceChoice::isPaired() const {
    return model_.isPaired();
}

bool ModelSurfaceChoice::hasRecordings() const {
    return model_.flowMap().firstRunOnboarding().hasRecordings();
}

// False without a session. A recording that is still starting and has no session yet therefore
// does not count.
bool ModelSurfaceChoice::recordingRuns() const {
    const auto& session = model_.recordingSession();
    return session && session->isRunning();
}

std::vector<UpcomingMeetingRow> ModelSurfaceChoice::meetingRows() const {
    return model_.meetings().rows();
}

std::vector<LibraryRow> ModelSurfaceChoice::stuckUploadRows() const {
    return model_.flowMap().recordedMeetings().stuckUploadRows();
}

// Read through the arming pass, so the surface choice sees the same decisions that pass holds.
std::optional<ConsentDecision> ModelSurfaceChoice::storedDecision(
    const std::string& meetingExternalId) const {
    return model_.flowMap().armingPass().consentDecisions().decision(meetingExternalId);
}

}  // namespace ruzovired
