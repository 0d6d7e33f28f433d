/*
 * Connects the automatic stops to the central model and its flows. The session, the pending stop,
 * the error and the Halo's surface are read and written on the model directly, while the store,
 * the end of a stop, the recording pill and the notices are reached through the flow map. Nothing
 * is cached, so a store or notice hook that is replaced later is picked up by the next call.
 */
#include "model/autostop/ModelAutoStop.h"

#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/ModelFlowMap.h"
#include "model/halo/RecordingPill.h"
#include "model/notices/DesktopNotices.h"
#include "model/services/ServerStack.h"
#include "model/stopping/RecordingStopFlow.h"

namespace ruzovired {

std::shared_ptr<CaptureSessionControl> ModelAutoStop::recordingSession() const {
    return model_.recordingSession();
}

std::optional<std::string> ModelAutoStop::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

std::optional<std::string> ModelAutoStop::joinProvider(const std::string& meetingId) const {
    const auto* meeting = ModelInternals::of(model_).polledMeeting(meetingId);
    // A meeting the last poll does not hold and one without a provider both give nothing, so the
    // caller cannot tell them apart.
    return meeting ? meeting->joinProvider : std::nullopt;
}

std::shared_ptr<RecordingStore> ModelAutoStop::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

bool ModelAutoStop::stopsAtMeetingEnd() const {
    return model_.stopAtMeetingEnd();
}

std::optional<RecordingAutoStop> ModelAutoStop::pendingAutoStop() const {
    return model_.pendingAutoStop();
}

void ModelAutoStop::setPendingAutoStop(std::optional<RecordingAutoStop> stop) {
    model_.setPendingAutoStop(std::move(stop));
}

std::optional<AutoStopModel::Instant> ModelAutoStop::pendingAutoStopDeadline() const {
    return model_.pendingAutoStopDeadline();
}

void ModelAutoStop::afterCaptureStops(std::function<void()> work) {
    // Both this wait and isFinalized go to the same recording stop flow, so work run from here can
    // ask there how the stop ended.
    model_.flowMap().recordingStop().afterStops(std::move(work));
}

bool ModelAutoStop::isFinalized(const Uuid& itemId) const {
    return model_.flowMap().recordingStop().isFinalized(itemId);
}

bool ModelAutoStop::errorShown() const {
    // Tests only that a sentence is present, so an empty string would still count as an error
    // shown.
    return model_.lastError().has_value();
}

void ModelAutoStop::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

std::optional<HaloSurface> ModelAutoStop::haloSurface() const {
    return model_.haloSurface();
}

void ModelAutoStop::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

void ModelAutoStop::updateHaloRecordingSurface() {
    model_.flowMap().recordingPill().updateSurface();
}

std::shared_ptr<ClassifyCard> ModelAutoStop::pendingClassification() const {
    return model_.pendingClassification();
}

std::function<void(const std::string& folderName)> ModelAutoStop::storageUnavailableStopNotice() const {
    // The hook is returned as a copy, which the caller can run on a worker without going back to
    // the model. It is empty until a notice is installed, so it has to be tested before it is
    // called.
    return model_.flowMap().desktopNotices().hooks().placeStorageUnavailableStopNotice;
}

std::function<void(WriteStopReason reason, bool kept)> ModelAutoStop::writeFailureStopNotice() const {
    return model_.flowMap().desktopNotices().hooks().placeWriteFailureStopNotice;
}

}  // namespace ruzovired
