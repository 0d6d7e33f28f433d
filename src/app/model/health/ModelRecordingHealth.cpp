/*
 * Carries each request of the recording's health hooks over to the central model, keeping nothing
 * but the reference to it. Menu state, panel, meters, the error sentence and the two blocking
 * reasons go straight to the model, while the pill, the notices and the stop flow are looked up
 * through the flow map at each call.
 */
#include "model/health/ModelRecordingHealth.h"

#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/halo/RecordingPill.h"
#include "model/notices/DesktopNotices.h"
#include "model/stopping/RecordingStopFlow.h"

namespace ruzovired {

void ModelRecordingHealth::setState(MenuBarState state) {
    model_.setState(state);
}

PanelState ModelRecordingHealth::panel() const {
    return model_.panel();
}

void ModelRecordingHealth::setPanel(PanelState panel) {
    model_.setPanel(std::move(panel));
}

std::optional<VUMeterReadings> ModelRecordingHealth::meters() const {
    return model_.meters();
}

void ModelRecordingHealth::setMeters(std::optional<VUMeterReadings> meters) {
    model_.setMeters(std::move(meters));
}

void ModelRecordingHealth::updateRecordingSurface() {
    model_.flowMap().recordingPill().updateSurface();
}

// Returns a reference, so a caller that hands a hook to another thread has to copy it first.
const NotificationHooks& ModelRecordingHealth::notices() const {
    return model_.flowMap().desktopNotices().hooks();
}

// Empty in two cases: no session exists, or the session exists but has no item id yet.
std::optional<Uuid> ModelRecordingHealth::recordingItemId() const {
    const auto& session = model_.recordingSession();
    return session ? session->itemId() : std::nullopt;
}

void ModelRecordingHealth::afterCaptureStops(std::function<void()> work) {
    model_.flowMap().recordingStop().afterStops(std::move(work));
}

bool ModelRecordingHealth::isFinalized(const Uuid& itemId) const {
    return model_.flowMap().recordingStop().isFinalized(itemId);
}

void ModelRecordingHealth::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

bool ModelRecordingHealth::killSwitchOn() const {
    return model_.killSwitchOn();
}

bool ModelRecordingHealth::sessionExpired() const {
    return model_.sessionExpired();
}

}  // namespace ruzovired
