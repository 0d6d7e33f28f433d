/*
 * Answers the recording pill's questions from the central model and carries its surface changes
 * back. Nothing is cached: each call asks the model or one of its flows anew, so values from
 * separate calls may belong to different moments.
 */
#include "model/halo/ModelRecordingPill.h"

#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/halo/SurfaceChoice.h"
#include "model/recording/RecordingStart.h"

namespace ruzovired {

PanelState ModelRecordingPill::panel() const {
    return model_.panel();
}

std::optional<VUMeterReadings> ModelRecordingPill::meters() const {
    return model_.meters();
}

bool ModelRecordingPill::showElapsed() const {
    return model_.showElapsed();
}

// No session reads as not running.
bool ModelRecordingPill::sessionRunning() const {
    const auto& session = model_.recordingSession();
    return session && session->isRunning();
}

std::optional<std::string> ModelRecordingPill::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

std::vector<UpcomingMeetingRow> ModelRecordingPill::meetingRows() const {
    return model_.meetings().rows();
}

bool ModelRecordingPill::autoStopPending() const {
    return model_.pendingAutoStop().has_value();
}

std::shared_ptr<ClassifyCard> ModelRecordingPill::pendingClassification() const {
    return model_.pendingClassification();
}

std::optional<RecordingPillModel::Instant> ModelRecordingPill::acknowledgedAt(
    const std::string& meetingExternalId) const {
    return model_.flowMap().haloSurfaceChoice().acknowledgedAt(meetingExternalId);
}

// The platform is given only for the meeting it was remembered with. If the recording start holds
// one for meeting "a", asking about "b" yields nothing, so one call's platform is not shown on
// another meeting.
std::optional<ConferencingPlatform> ModelRecordingPill::callPlatform(
    const std::string& meetingExternalId) const {
    // The emptiness test comes first, as the id can be read only when a call is remembered.
    const auto& call = model_.flowMap().recordingStart().callPlatform();
    if (!call || call->meetingExternalId != meetingExternalId)
        return std::nullopt;
    return call->platform;
}

std::optional<HaloSurface> ModelRecordingPill::haloSurface() const {
    return model_.haloSurface();
}

void ModelRecordingPill::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

}  // namespace ruzovired
