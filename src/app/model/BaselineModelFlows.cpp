#include "model/BaselineModelFlows.h"

#include "health/RecordingHealthRuntime.h"
#include "model/MenuBarModel.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "support/RawValue.h"
#include "support/SystemLog.h"

namespace ruzovired {

void BaselineModelFlows::attach(MenuBarModel& model) {
    model_ = &model;
}

void BaselineModelFlows::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    if (model_)
        model_->recordRequested(meeting, pressed);
}

void BaselineModelFlows::stopRecording(CaptureStopReason reason) {
    if (!model_)
        return;
    const auto session = model_->recordingSession();
    if (session && session->isRunning()) {
        try {
            session->stop(reason);
        } catch (const std::exception& error) {
            SystemLog("pairing").error("stopRecording: " + std::string(rawValue(reason)) + " — " +
                                       SystemLog::privateText(error.what()));
        }
        if (const auto& health = model_->healthRuntime())
            health->sessionDidEnd();
    }
    model_->setRecordingMeetingId(std::nullopt);
}

void BaselineModelFlows::refreshRecordedMeetings() {
    if (model_)
        model_->refreshRecordedMeetings();
}

void BaselineModelFlows::syncHaloClassify() {
    if (model_)
        model_->syncHaloClassify();
}

bool BaselineModelFlows::hasNotificationCoordinator() const {
    return model_ && model_->notificationCoordinator();
}

void BaselineModelFlows::withdrawAllMeetingNotifications() {
    if (model_ && model_->notificationCoordinator())
        model_->notificationCoordinator()->withdrawAll();
}

void BaselineModelFlows::startNotifications() {
    if (model_)
        model_->startSystemNotifications();
}

void BaselineModelFlows::refreshNotificationAuthorization() {
    if (model_)
        model_->refreshNotificationAuthorization();
}

void BaselineModelFlows::presentFirstRunIfNeeded() {
    if (model_)
        model_->presentFirstRunIfNeeded();
}

void BaselineModelFlows::autoStopFullDiskRecording(WriteStopReason reason) {
    stopRecording(captureStopReason(reason));
}

}  // namespace ruzovired
