/*
 * Holds the path by which the halo's surface is replaced, logged and announced, and the update
 * that feeds it from the recording. Each change here goes through setHaloSurface, which swaps the
 * value, lets haloSurfaceDidChange compare old and new, and then emits the signal. showHaloSurface
 * adds a log reason for one such change. updateHaloRecordingSurface builds a pill from the panel,
 * the meeting rows and the call platform, and sets it only when it differs.
 */
#include <algorithm>

#include "diagnostics/LogEvent.h"
#include "health/HealthSeverity.h"
#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"

namespace ruzovired {
namespace {

bool pillHasReason(const std::vector<HealthReason>& reasons, HealthReason reason) {
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

}  // namespace

void MenuBarModel::setHaloSurface(std::optional<HaloSurface> value) {
    // The old value is kept because the log entry depends on whether the kind changed. Logging and
    // the unplanned calls run before listeners hear the signal.
    std::optional<HaloSurface> previous = std::exchange(haloSurface_, std::move(value));
    haloSurfaceDidChange(previous);
    emit haloSurfaceChanged();
}

// The reason lives for this one assignment only.
void MenuBarModel::showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) {
    haloSurfaceReason_ = reason;
    setHaloSurface(std::move(surface));
    haloSurfaceReason_.reset();
}

// Only a newly shown kind is recorded: a ticking countdown or a refreshed card is not.
void MenuBarModel::haloSurfaceDidChange(const std::optional<HaloSurface>& previous) {
    // Taken out before any test, so a reason given for a cleared surface or an unchanged kind
    // cannot leak into a later entry. Changes made without a reason are logged with the kind's
    // default one.
    const auto reason = std::exchange(haloSurfaceReason_, std::nullopt);
    if (haloSurface_) {
        const auto kind = haloSurface_->logKind();
        if (!previous || previous->logKind() != kind)
            eventLog_->record(
                LogEvent::haloSurfaceShown(kind, reason.value_or(HaloSurface::defaultReason(kind))));
    }
    // Told of every change, including a cleared surface and a refresh of the same kind.
    unplannedCalls_->surfaceDidChange(haloSurface_);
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
    const bool live = recordingSession_ && recordingSession_->isRunning();
    const bool recordingPanel = !std::holds_alternative<PanelState::Armed>(panel_.kind) &&
                                !std::holds_alternative<PanelState::Idle>(panel_.kind);
    const bool showsPill = haloSurface_ && haloSurface_->get<HaloRecording>();
    const bool showsNote = haloSurface_ && haloSurface_->get<HaloAutoStopNote>();
    if (!live || !recordingPanel) {
        if (showsPill || showsNote) {
            if (pendingClassification_) {
                setHaloSurface(HaloSurface(HaloClassify{pendingClassification_}));
            } else {
                setHaloSurface(std::nullopt);
            }
        }
        return;
    }
    // Once pendingAutoStop_ is empty, the next update during a live session replaces the note with
    // a pill.
    if (showsNote && pendingAutoStop_)
        return;
    const std::vector<UpcomingMeetingRow> rows = meetings_.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& each) {
        // Without a meeting id no row matches, and the title falls back below.
        return recordingMeetingId_ && each.meetingExternalId == *recordingMeetingId_;
    });
    HaloRecording pill;
    pill.meetingExternalId = recordingMeetingId_;
    if (row != rows.end()) {
        pill.title = row->title;
    } else {
        pill.title = showsPill ? haloSurface_->get<HaloRecording>()->title : "Recording";
    }
    const auto reasons = panel_.reasons();
    pill.silentChannel = haloSilentChannel(reasons);
    pill.degradedReason = haloDegradedReason(reasons);
    if (recordingMeetingId_)
        pill.acknowledgedAt = haloAcknowledgedAt(*recordingMeetingId_);
    if (haloCallPlatform && recordingMeetingId_ &&
        haloCallPlatform->meetingExternalId == *recordingMeetingId_)
        pill.platform = haloCallPlatform->platform;
    // Skipping an equal pill spares listeners a signal for nothing new.
    if (haloSurface_ == HaloSurface(pill))
        return;
    setHaloSurface(HaloSurface(std::move(pill)));
}

}  // namespace ruzovired
