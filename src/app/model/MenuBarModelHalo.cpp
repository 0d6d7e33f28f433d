/*
 * Decides what the halo shows while a recording runs, and answers the API base URL from the
 * current environment. updateHaloRecordingSurface reads the session, the panel and the surface now
 * shown, then replaces, clears or keeps that surface. The panel's health reasons pass through two
 * selectors, one for a silent channel and one for the reason shown as degraded, so the panel must
 * be up to date before the update runs.
 */
#include <algorithm>

#include "health/HealthSeverity.h"
#include "model/CaptureSessionControl.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/recording/RecordingStart.h"

namespace ruzovired {
namespace {

bool pillHasReason(const std::vector<HealthReason>& reasons, HealthReason reason) {
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

}  // namespace

std::optional<Url> MenuBarModel::apiBaseURL() const {
    if (!parts_->env_)
        return std::nullopt;
    return parts_->env_->apiBaseURL();
}

std::optional<SilentChannelAlert::Channel> MenuBarModel::haloSilentChannel(
    const std::vector<HealthReason>& reasons) {
    // The system channel is tested first, so when both channels are silent the pill names them,
    // not me.
    if (pillHasReason(reasons, HealthReason::systemChannelSilent))
        return SilentChannelAlert::Channel::them;
    if (pillHasReason(reasons, HealthReason::micChannelSilent))
        return SilentChannelAlert::Channel::me;
    return std::nullopt;
}

std::optional<HealthReason> MenuBarModel::haloDegradedReason(const std::vector<HealthReason>& reasons) {
    std::optional<HealthReason> first;
    for (const HealthReason reason : reasons) {
        // Red reasons and retappingOutputDevice qualify. std::min keeps the lowest enum value, so
        // the order of the list does not matter.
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
        // Only a pill or a note is taken down here; another surface stays as it is when the
        // session ends.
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
        // A meeting that has dropped out of the rows keeps the title its pill already had; without
        // a pill the title is "Recording".
        pill.title = showsPill ? haloSurface_->get<HaloRecording>()->title : "Recording";
    }
    const auto reasons = panel_.reasons();
    pill.silentChannel = haloSilentChannel(reasons);
    pill.degradedReason = haloDegradedReason(reasons);
    if (parts_->recordingMeetingId_)
        pill.acknowledgedAt = haloAcknowledgedAt(*parts_->recordingMeetingId_);
    // The call's platform is used only when the call belongs to the meeting being recorded, so
    // another meeting's platform never reaches this pill.
    if (const auto& call = parts_->recordingStart_->callPlatform();
        call && parts_->recordingMeetingId_ && call->meetingExternalId == *parts_->recordingMeetingId_)
        pill.platform = call->platform;
    if (haloSurface_ == HaloSurface(pill))
        return;
    setHaloSurface(HaloSurface(std::move(pill)));
}

}  // namespace ruzovired
