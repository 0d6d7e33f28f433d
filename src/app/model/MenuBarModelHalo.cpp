#include <algorithm>

#include "halo/cards/classify/ClassifyCard.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "settings/SettingsSplitWindowController.h"

namespace ruzovired {

QMetaObject::Connection MenuBarModel::observeHaloSurface(QObject* context, SurfaceObserver observer) {
    observer(haloSurface_);
    return connect(this, &MenuBarModel::haloSurfaceChanged, context,
                   [this, observer = std::move(observer)] { observer(haloSurface_); });
}

bool MenuBarModel::haloPauseEnabled() const {
    return haloPauseEnabled_;
}

// The pill has one button for both ways: a press while paused resumes. A recording an automatic
// stop holds paused is left to that stop's undo, which also ends its countdown.
void MenuBarModel::pauseRecordingSession() {
    if (!haloPauseEnabled_ || !recordingSession_)
        return;
    if (!recordingSession_->isPaused()) {
        recordingSession_->pause();
    } else if (!pendingAutoStop_) {
        recordingSession_->resume();
    }
}

void MenuBarModel::setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) {
    haloSettingsDidChange = std::move(hook);
}

void MenuBarModel::setShowHaloStopCard(std::function<void()> hook) {
    haloShowStopCard_ = std::move(hook);
}

void MenuBarModel::setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) {
    autoStop_->setOnAutoStopped(std::move(hook));
}

void MenuBarModel::setOnAutoStopSettled(
    std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) {
    autoStop_->setOnSettled(std::move(hook));
}

void MenuBarModel::setSettingsPane(SettingsPane pane) {
    setSettingsPane(std::optional<SettingsPane>(pane));
}

bool MenuBarModel::presentSettingsWindow() {
    if (settingsWindowOpener)
        return settingsWindowOpener();
    if (const auto controller = SettingsSplitWindowController::shared())
        controller->present(*this);
    return true;
}

std::optional<Url> MenuBarModel::apiBaseURL() const {
    if (!env_)
        return std::nullopt;
    return env_->apiBaseURL();
}

void MenuBarModel::openURL(const Url& url) {
    openURL(url.string());
}

// The first meeting of the list that is neither skipped nor recorded, as the status menu names it.
std::optional<std::string> MenuBarModel::nextMeetingExternalId() const {
    const std::vector<UpcomingMeetingRow> rows = meetings_.rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [](const UpcomingMeetingRow& row) {
        return !row.isSkipped && !row.isRecorded;
    });
    if (next == rows.end())
        return std::nullopt;
    return next->meetingExternalId;
}

bool MenuBarModel::pendingClassificationCanSave() const {
    return pendingClassification_ && pendingClassification_->canSave();
}

void MenuBarModel::clearPendingClassification() {
    setPendingClassification(nullptr);
}

void MenuBarModel::setPendingDiscardConfirmShown(bool shown) {
    if (pendingClassification_) {
        pendingClassification_->setDiscardConfirmShown(shown);
    }
}

bool MenuBarModel::classifyDiscardConfirmShown(const ClassifyCard& card) const {
    return card.discardConfirmShown();
}

bool MenuBarModel::classifyIsUntouched(const ClassifyCard& card) const {
    return card.isUntouched();
}

QMetaObject::Connection MenuBarModel::observeClassifyCard(const ClassifyCard& card, QObject* context,
                                                          std::function<void()> observer) {
    return connect(&card, &ClassifyCard::changed, context, std::move(observer));
}

void MenuBarModel::grantSystemAudio() {
    grantSystemAudio(true);
}

}  // namespace ruzovired
