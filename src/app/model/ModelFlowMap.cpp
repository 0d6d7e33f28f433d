/*
 * Gives callers direct references to the flows that a model holds among its internal parts. Each
 * accessor goes from the stored model reference through ModelInternals to one part and returns it,
 * with no cache and no state of its own beyond that reference. Nothing is built or started here,
 * so an accessor can only hand out what the model's composition has already put in place. A new
 * flow needs its part on the model first, then an accessor here and in the header.
 */
#include "model/ModelFlowMap.h"

#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/recording/PermissionGrantsFlow.h"

namespace ruzovired {

// The part is looked up on every call and dereferenced without a null check, so calling before the
// composition has filled it is undefined behaviour rather than a reported error. The same holds
// for the other accessors that dereference their part.
auto ModelFlowMap::pairingCredentials() const -> PairingCredentials& {
    return *ModelInternals::of(model_).credentials_;
}

auto ModelFlowMap::signIn() const -> BrowserSignIn& {
    return *ModelInternals::of(model_).signIn_;
}

auto ModelFlowMap::signInCard() const -> SignInCard& {
    return *ModelInternals::of(model_).signInCard_;
}

auto ModelFlowMap::firstRunOnboarding() const -> FirstRunOnboarding& {
    return *ModelInternals::of(model_).firstRun_;
}

auto ModelFlowMap::signOut() const -> SignOutFlow& {
    return *ModelInternals::of(model_).signOut_;
}

// The result is a plain reference and carries no ownership: holding it does not keep the flow
// alive. Calling the accessor again at each use avoids depending on how long the part lives.
auto ModelFlowMap::serverStack() const -> ServerStack& {
    return *ModelInternals::of(model_).stack_;
}

auto ModelFlowMap::owedRequests() const -> OwedRequests& {
    return *ModelInternals::of(model_).owed_;
}

auto ModelFlowMap::meetingsFeed() const -> MeetingsFeedMonitor& {
    return *ModelInternals::of(model_).meetingsFeed_;
}

auto ModelFlowMap::polling() const -> MeetingPollingFlow& {
    return *ModelInternals::of(model_).polling_;
}

auto ModelFlowMap::pollOutcomes() const -> PollOutcomes& {
    return *ModelInternals::of(model_).pollOutcomes_;
}

auto ModelFlowMap::armedStarts() const -> ArmedStarts& {
    return *ModelInternals::of(model_).armedStarts_;
}

auto ModelFlowMap::armingPass() const -> ArmingPass& {
    return *ModelInternals::of(model_).armingPass_;
}

auto ModelFlowMap::meetingPrompts() const -> MeetingPrompts& {
    return *ModelInternals::of(model_).meetingPrompts_;
}

auto ModelFlowMap::meetingDecisions() const -> MeetingDecisions& {
    return *ModelInternals::of(model_).decisions_;
}

auto ModelFlowMap::meetingNudge() const -> MeetingNudge& {
    return *ModelInternals::of(model_).meetingNudge_;
}

auto ModelFlowMap::consentGate() const -> ConsentGate& {
    return *ModelInternals::of(model_).consentGate_;
}

auto ModelFlowMap::preMeetingReminders() const -> PreMeetingReminders& {
    return *ModelInternals::of(model_).reminders_;
}

auto ModelFlowMap::checklistItems() const -> ChecklistItems& {
    return *ModelInternals::of(model_).checklist_;
}

auto ModelFlowMap::recordingStart() const -> RecordingStart& {
    return *ModelInternals::of(model_).recordingStart_;
}

// The model's part is called stops_, not recordingStop_; several parts differ in name from their
// accessor in this way, so search for both when tracing a flow.
auto ModelFlowMap::recordingStop() const -> RecordingStopFlow& {
    return *ModelInternals::of(model_).stops_;
}

auto ModelFlowMap::autoStop() const -> AutoStopFlow& {
    return *ModelInternals::of(model_).autoStop_;
}

auto ModelFlowMap::unplannedCalls() const -> UnplannedCalls& {
    return *ModelInternals::of(model_).unplannedCalls_;
}

auto ModelFlowMap::adhocClassification() const -> AdhocClassification& {
    return *ModelInternals::of(model_).classification_;
}

auto ModelFlowMap::recordingPill() const -> RecordingPill& {
    return *ModelInternals::of(model_).recordingPill_;
}

auto ModelFlowMap::healthHooks() const -> RecordingHealthHooks& {
    return *ModelInternals::of(model_).healthHooks_;
}

auto ModelFlowMap::permissionGrants() const -> PermissionGrantsFlow& {
    return *ModelInternals::of(model_).grants_;
}

auto ModelFlowMap::recordedMeetings() const -> RecordedMeetings& {
    return *ModelInternals::of(model_).recordedMeetings_;
}

auto ModelFlowMap::uploadRetry() const -> UploadRetry& {
    return *ModelInternals::of(model_).uploadRetry_;
}

// The one accessor without a dereference: this part is not reached through a pointer, so there is
// no null state here to rule out.
auto ModelFlowMap::stuckUploadNotices() const -> StuckUploadNotices& {
    return ModelInternals::of(model_).stuckNotices_;
}

auto ModelFlowMap::desktopNotices() const -> DesktopNotices& {
    return *ModelInternals::of(model_).desktopNotices_;
}

auto ModelFlowMap::haloSurfaceChoice() const -> SurfaceChoice& {
    return *ModelInternals::of(model_).surfaceChoice_;
}

auto ModelFlowMap::recordingsFolderFlow() const -> RecordingsFolderFlow& {
    return *ModelInternals::of(model_).folder_;
}

}  // namespace ruzovired
