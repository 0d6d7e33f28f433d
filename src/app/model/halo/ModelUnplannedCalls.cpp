/*
 * Gives the unplanned-call flow its view of the central model: what is on show, what stands in the
 * way of an ad-hoc recording, and the steps that start one. The refusals are separate questions,
 * so the flow can tell them apart. The call's platform is remembered in the recording start, where
 * the recording pill later looks it up by meeting id.
 */
#include "model/halo/ModelUnplannedCalls.h"

#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingNudge.h"
#include "model/halo/SurfaceChoice.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::optional<HaloSurface> ModelUnplannedCalls::haloSurface() const {
    return model_.haloSurface();
}

void ModelUnplannedCalls::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

// Carries a reason along with the surface, which setHaloSurface does not.
void ModelUnplannedCalls::showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) {
    model_.showHaloSurface(std::move(surface), reason);
}

void ModelUnplannedCalls::syncHaloClassify() {
    model_.flowMap().haloSurfaceChoice().syncClassify();
}

void ModelUnplannedCalls::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

// A start under way counts as much as a running recording. With a starting id set and no recording
// id yet, the answer is already true, which keeps a second start from slipping in between.
bool ModelUnplannedCalls::recordingStartsOrRuns() const {
    return model_.startingMeetingId() || model_.recordingMeetingId();
}

bool ModelUnplannedCalls::killSwitchOn() const {
    return model_.killSwitchOn();
}

bool ModelUnplannedCalls::clientTooOld() const {
    return model_.flowMap().recordingStart().clientTooOld();
}

// Minting needs the server stack's ad-hoc client, so a null client means no.
bool ModelUnplannedCalls::mayMintAdhoc() const {
    return model_.flowMap().serverStack().adhocClient() != nullptr;
}

std::optional<RuzoviredIdentity> ModelUnplannedCalls::signedInIdentity() const {
    return model_.signedInIdentity();
}

std::optional<std::string> ModelUnplannedCalls::promotedMeetingId() const {
    return model_.promotedMeetingId();
}

bool ModelUnplannedCalls::nudgeAnswered(const std::string& meetingExternalId) const {
    return model_.flowMap().meetingNudge().answered(meetingExternalId);
}

void ModelUnplannedCalls::markNudgeAnswered(const std::string& meetingExternalId) {
    model_.flowMap().meetingNudge().markAnswered(meetingExternalId);
}

void ModelUnplannedCalls::noteMeetingJoined(const std::string& meetingExternalId) {
    model_.flowMap().meetingNudge().noteJoined(meetingExternalId);
}

// Without a next meeting the consent gate is not asked, since it needs a row to build its card
// from.
std::optional<HaloConsent> ModelUnplannedCalls::nextMeetingConsent() const {
    const auto next = ModelInternals::of(model_).nextMeetingRow();
    return next ? model_.flowMap().consentGate().offerCard(*next) : std::nullopt;
}

// Takes the arming pass's poll clock and not the local one, so times should be compared with
// others from that clock.
UnplannedCallModel::Instant ModelUnplannedCalls::serverNow() const {
    return model_.flowMap().armingPass().pollClockNow();
}

// Stores the id and platform as a pair, which ModelRecordingPill::callPlatform checks against the
// meeting it is asked about. Without a platform the stored call is cleared, and the id plays no
// part.
void ModelUnplannedCalls::rememberCallPlatform(const std::string& meetingExternalId,
                                               std::optional<ConferencingPlatform> platform) {
    if (platform)
        model_.flowMap().recordingStart().rememberCallPlatform(
            RecordingStart::CallPlatform{meetingExternalId, *platform});
    else
        model_.flowMap().recordingStart().rememberCallPlatform(std::nullopt);
}

// Minting the meeting and starting its recording are one step of the recording start.
void ModelUnplannedCalls::startAdhocRecording(const RuzoviredMeeting& meeting) {
    model_.flowMap().recordingStart().mintAdhocAndStart(meeting);
}

}  // namespace ruzovired
