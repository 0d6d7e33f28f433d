/*
 * Answers the reminder flow's questions by reading the central model at each call, with nothing
 * cached here, so each pass sees the model's state of that moment. Plain lookups go to the model
 * or its internals, while the check, the renewal, the version refusal and the upload re-drive go
 * through the flow map to the part that owns them. Absent data comes back as an empty optional.
 */
#include "model/reminders/ModelReminderInputs.h"

#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/PairingIdentity.h"
#include "health/PreMeetingCheck.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/ModelFlowMap.h"
#include "model/account/PairingCredentials.h"
#include "model/arming/ArmingPass.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::optional<RuzoviredMeeting> ModelReminderInputs::polledMeeting(
    const std::string& meetingExternalId) const {
    // The internals hand out a pointer that may be null; the meeting is copied, so the caller's
    // value does not depend on the poll's list staying unchanged.
    const auto* meeting = ModelInternals::of(model_).polledMeeting(meetingExternalId);
    return meeting ? std::optional(*meeting) : std::nullopt;
}

PreMeetingCheckResult ModelReminderInputs::preMeetingCheck(
    const std::optional<RuzoviredMeeting>& meeting) const {
    return PreMeetingCheck::run(model_.flowMap().armingPass().preMeetingInputs(meeting));
}

std::optional<ReminderInputs::Instant> ModelReminderInputs::accessTokenExpiry() const {
    // A missing store and a token that was not loaded both end as no expiry, so the caller has one
    // empty case to handle.
    const auto& store = model_.credentialStore();
    const auto token = store ? loadQuietly(*store, CredentialItem::accessToken) : std::nullopt;
    return token ? PairingIdentity::expiryFromAccessToken(*token) : std::nullopt;
}

std::function<void()> ModelReminderInputs::accessTokenRenewal() const {
    return model_.flowMap().pairingCredentials().refreshAhead();
}

bool ModelReminderInputs::clientTooOld() const {
    return model_.flowMap().recordingStart().clientTooOld();
}

bool ModelReminderInputs::stillToRemind(const std::string& meetingExternalId) const {
    return model_.promotedMeetingId() == meetingExternalId &&
           model_.recordingMeetingId() != meetingExternalId;
}

void ModelReminderInputs::redriveUploadsAhead() {
    model_.flowMap().serverStack().redriveUploadsAhead();
}

Executor& ModelReminderInputs::noticeQueue() {
    return ModelInternals::of(model_).noticeQueue();
}

}  // namespace ruzovired
