#include <algorithm>

#include "halo/cards/classify/ClassifyCard.h"
#include "health/HealthSeverity.h"
#include "model/CaptureSessionControl.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/recording/RecordingStart.h"
#include "settings/SettingsSplitWindowController.h"

namespace ruzovired {
namespace {

bool pillHasReason(const std::vector<HealthReason>& reasons, HealthReason reason) {
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

}  // namespace

QMetaObject::Connection MenuBarModel::observeHaloSurface(QObject* context, SurfaceObserver observer) {
    observer(haloSurface_);
    return connect(this, &MenuBarModel::haloSurfaceChanged, context,
                   [this, observer = std::move(observer)] { observer(haloSurface_); });
}

bool MenuBarModel::haloPauseEnabled() const {
    return parts_->haloPauseEnabled_;
}

// The pill has one button for both ways: a press while paused resumes. A recording an automatic
// stop holds paused is left to that stop's undo, which also ends its countdown.
void MenuBarModel::pauseRecordingSession() {
    if (!parts_->haloPauseEnabled_ || !parts_->recordingSession_)
        return;
    if (!parts_->recordingSession_->isPaused()) {
        parts_->recordingSession_->pause();
    } else if (!parts_->pendingAutoStop_) {
        parts_->recordingSession_->resume();
    }
}

void MenuBarModel::setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) {
    haloSettingsDidChange = std::move(hook);
}

void MenuBarModel::setShowHaloStopCard(std::function<void()> hook) {
    parts_->haloShowStopCard_ = std::move(hook);
}

void MenuBarModel::setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) {
    parts_->autoStop_->setOnAutoStopped(std::move(hook));
}

void MenuBarModel::setOnAutoStopSettled(
    std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) {
    parts_->autoStop_->setOnSettled(std::move(hook));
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
    if (!parts_->env_)
        return std::nullopt;
    return parts_->env_->apiBaseURL();
}

void MenuBarModel::openURL(const Url& url) {
    openURL(url.string());
}

// The first meeting of the list that is neither skipped nor recorded, as the status menu names it.
std::optional<std::string> MenuBarModel::nextMeetingExternalId() const {
    const std::vector<UpcomingMeetingRow> rows = parts_->meetings_.rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [](const UpcomingMeetingRow& row) {
        return !row.isSkipped && !row.isRecorded;
    });
    if (next == rows.end())
        return std::nullopt;
    return next->meetingExternalId;
}

bool MenuBarModel::pendingClassificationCanSave() const {
    return parts_->pendingClassification_ && parts_->pendingClassification_->canSave();
}

void MenuBarModel::clearPendingClassification() {
    setPendingClassification(nullptr);
}

void MenuBarModel::setPendingDiscardConfirmShown(bool shown) {
    if (parts_->pendingClassification_) {
        parts_->pendingClassification_->setDiscardConfirmShown(shown);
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

std::optional<SilentChannelAlert::Channel> MenuBarModel::haloSilentChannel(
    const std::vector<HealthReason>& reasons) {
    if (pillHasReason(reasons, HealthReason::systemChannelSilent))
        return SilentChannelAlert::Channel::them;
    if (pillHasReason(reasons, HealthReason::micChannelSilent))
        return SilentChannelAlert::Channel::me;
    return std::nullopt;
}

std::optional<HealthReason> MenuBarModel::haloDegradedReason(const std::vector<HealthReason>& reasons) {
    std::optional<HealthReason> first;
    for (const HealthReason reason : reasons) {
        if (severity(reason) == HealthSeverity::red || reason == HealthReason::retappingOutputDevice)
            first = first ? std::min(*first, reason) : reason;
    }
    return first;
}

// The pill follows the panel while a session runs; the auto-stop note keeps its undo window, and a
// classify card waiting for the recording takes the pill's place when it ends.
void MenuBarModel::updateHaloRecordingSurface() {
    const bool live = parts_->recordingSession_ && parts_->recordingSession_->isRunning();
    const bool recordingPanel = !std::holds_alternative<PanelState::Armed>(panel_.kind) &&
                                !std::holds_alternative<PanelState::Idle>(panel_.kind);
    const bool showsPill = haloSurface_ && haloSurface_->get<HaloRecording>();
    const bool showsNote = haloSurface_ && haloSurface_->get<HaloAutoStopNote>();
    if (!live || !recordingPanel) {
        if (showsPill || showsNote) {
            if (parts_->pendingClassification_) {
                setHaloSurface(HaloSurface(HaloClassify{parts_->pendingClassification_}));
            } else {
                setHaloSurface(std::nullopt);
            }
        }
        return;
    }
    if (showsNote && parts_->pendingAutoStop_)
        return;
    const std::vector<UpcomingMeetingRow> rows = parts_->meetings_.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& each) {
        return parts_->recordingMeetingId_ && each.meetingExternalId == *parts_->recordingMeetingId_;
    });
    HaloRecording pill;
    pill.meetingExternalId = parts_->recordingMeetingId_;
    if (row != rows.end()) {
        pill.title = row->title;
    } else {
        pill.title = showsPill ? haloSurface_->get<HaloRecording>()->title : "Recording";
    }
    const auto reasons = panel_.reasons();
    pill.silentChannel = haloSilentChannel(reasons);
    pill.degradedReason = haloDegradedReason(reasons);
    if (parts_->recordingMeetingId_)
        pill.acknowledgedAt = haloAcknowledgedAt(*parts_->recordingMeetingId_);
    if (const auto& call = parts_->recordingStart_->callPlatform();
        call && parts_->recordingMeetingId_ && call->meetingExternalId == *parts_->recordingMeetingId_)
        pill.platform = call->platform;
    if (haloSurface_ == HaloSurface(pill))
        return;
    setHaloSurface(HaloSurface(std::move(pill)));
}

}  // namespace ruzovired
