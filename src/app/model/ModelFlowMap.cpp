#include "model/ModelFlowMap.h"

#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/recording/PermissionGrantsFlow.h"

namespace ruzovired {

auto ModelFlowMap::pairingCredentials() const -> PairingCredentials& {
    return *model_.parts_->credentials_;
}

auto ModelFlowMap::signIn() const -> BrowserSignIn& {
    return *model_.parts_->signIn_;
}

auto ModelFlowMap::signInCard() const -> SignInCard& {
    return *model_.parts_->signInCard_;
}

auto ModelFlowMap::firstRunOnboarding() const -> FirstRunOnboarding& {
    return *model_.parts_->firstRun_;
}

auto ModelFlowMap::signOut() const -> SignOutFlow& {
    return *model_.parts_->signOut_;
}

auto ModelFlowMap::serverStack() const -> ServerStack& {
    return *model_.parts_->stack_;
}

auto ModelFlowMap::owedRequests() const -> OwedRequests& {
    return *model_.parts_->owed_;
}

auto ModelFlowMap::meetingsFeed() const -> MeetingsFeedMonitor& {
    return *model_.parts_->meetingsFeed_;
}

auto ModelFlowMap::polling() const -> MeetingPollingFlow& {
    return *model_.parts_->polling_;
}

auto ModelFlowMap::pollOutcomes() const -> PollOutcomes& {
    return *model_.parts_->pollOutcomes_;
}

auto ModelFlowMap::armedStarts() const -> ArmedStarts& {
    return *model_.parts_->armedStarts_;
}

auto ModelFlowMap::armingPass() const -> ArmingPass& {
    return *model_.parts_->armingPass_;
}

auto ModelFlowMap::meetingPrompts() const -> MeetingPrompts& {
    return *model_.parts_->meetingPrompts_;
}

auto ModelFlowMap::meetingDecisions() const -> MeetingDecisions& {
    return *model_.parts_->decisions_;
}

auto ModelFlowMap::meetingNudge() const -> MeetingNudge& {
    return *model_.parts_->meetingNudge_;
}

auto ModelFlowMap::consentGate() const -> ConsentGate& {
    return *model_.parts_->consentGate_;
}

auto ModelFlowMap::preMeetingReminders() const -> PreMeetingReminders& {
    return *model_.parts_->reminders_;
}

auto ModelFlowMap::checklistItems() const -> ChecklistItems& {
    return *model_.parts_->checklist_;
}

auto ModelFlowMap::recordingStart() const -> RecordingStart& {
    return *model_.parts_->recordingStart_;
}

auto ModelFlowMap::recordingStop() const -> RecordingStopFlow& {
    return *model_.parts_->stops_;
}

auto ModelFlowMap::autoStop() const -> AutoStopFlow& {
    return *model_.parts_->autoStop_;
}

auto ModelFlowMap::unplannedCalls() const -> UnplannedCalls& {
    return *model_.parts_->unplannedCalls_;
}

auto ModelFlowMap::adhocClassification() const -> AdhocClassification& {
    return *model_.parts_->classification_;
}

auto ModelFlowMap::recordingPill() const -> RecordingPill& {
    return *model_.parts_->recordingPill_;
}

auto ModelFlowMap::healthHooks() const -> RecordingHealthHooks& {
    return *model_.parts_->healthHooks_;
}

auto ModelFlowMap::permissionGrants() const -> PermissionGrantsFlow& {
    return *model_.parts_->grants_;
}

auto ModelFlowMap::recordedMeetings() const -> RecordedMeetings& {
    return *model_.parts_->recordedMeetings_;
}

auto ModelFlowMap::uploadRetry() const -> UploadRetry& {
    return *model_.parts_->uploadRetry_;
}

auto ModelFlowMap::stuckUploadNotices() const -> StuckUploadNotices& {
    return model_.parts_->stuckNotices_;
}

auto ModelFlowMap::desktopNotices() const -> DesktopNotices& {
    return *model_.parts_->desktopNotices_;
}

auto ModelFlowMap::haloSurfaceChoice() const -> SurfaceChoice& {
    return *model_.parts_->surfaceChoice_;
}

auto ModelFlowMap::recordingsFolderFlow() const -> RecordingsFolderFlow& {
    return *model_.parts_->folder_;
}

}  // namespace ruzovired
