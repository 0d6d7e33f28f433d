/*
 * Rebuilds the whole pill from the model on each surface update and writes it only when it differs
 * from what shows. The clock, the meters and the pause take a separate path into the live values,
 * so a tick does not touch the surface. The title is the one part that may be carried over from
 * the pill already shown.
 */
#include "model/halo/RecordingPill.h"

#include <algorithm>

#include "health/HealthSeverity.h"
#include "model/halo/RecordingPillModel.h"

namespace ruzovired {
namespace {

bool pillHasReason(const std::vector<HealthReason>& reasons, HealthReason reason) {
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

}  // namespace

RecordingPill::RecordingPill(RecordingPillModel& model) : model_(model) {}

std::optional<int> RecordingPill::displayedElapsedSeconds() const {
    if (!model_.showElapsed())
        return std::nullopt;
    return model_.panel().elapsedSeconds();
}

void RecordingPill::syncLive() {
    const bool paused = std::holds_alternative<PanelState::Paused>(model_.panel().kind);
    live_.update(displayedElapsedSeconds(), model_.meters(), paused);
}

std::optional<SilentChannelAlert::Channel> RecordingPill::silentChannel(
    const std::vector<HealthReason>& reasons) {
    if (pillHasReason(reasons, HealthReason::systemChannelSilent))
        return SilentChannelAlert::Channel::them;
    if (pillHasReason(reasons, HealthReason::micChannelSilent))
        return SilentChannelAlert::Channel::me;
    return std::nullopt;
}

std::optional<HealthReason> RecordingPill::degradedReason(const std::vector<HealthReason>& reasons) {
    // The smallest reason in HealthReason's own ordering wins, not the first in the vector, so the
    // answer does not depend on the order the reasons arrive in.
    std::optional<HealthReason> first;
    for (const HealthReason reason : reasons) {
        if (severity(reason) == HealthSeverity::red || reason == HealthReason::retappingOutputDevice)
            first = first ? std::min(*first, reason) : reason;
    }
    return first;
}

// The pill follows the panel while a session runs; the auto-stop note keeps its undo window, and a
// classify card waiting for the recording takes the pill's place when it ends.
void RecordingPill::updateSurface() {
    const PanelState panel = model_.panel();
    const std::optional<HaloSurface> shown = model_.haloSurface();
    const bool live = model_.sessionRunning();
    // A session may run while the panel is still armed or idle; that counts as no recording to
    // show.
    const bool recordingPanel = !std::holds_alternative<PanelState::Armed>(panel.kind) &&
                                !std::holds_alternative<PanelState::Idle>(panel.kind);
    const bool showsPill = shown && shown->get<HaloRecording>();
    const bool showsNote = shown && shown->get<HaloAutoStopNote>();
    if (!live || !recordingPanel) {
        // Only the pill and the note are taken down here; a surface another flow put up stays.
        if (showsPill || showsNote) {
            if (const auto card = model_.pendingClassification()) {
                model_.setHaloSurface(HaloSurface(HaloClassify{card}));
            } else {
                model_.setHaloSurface(std::nullopt);
            }
        }
        return;
    }
    // Once the stop is no longer pending while the session still runs, the note falls through and
    // the pill replaces it.
    if (showsNote && model_.autoStopPending())
        return;
    const std::optional<std::string> meetingId = model_.recordingMeetingId();
    const std::vector<UpcomingMeetingRow> rows = model_.meetingRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& each) {
        return meetingId && each.meetingExternalId == *meetingId;
    });
    HaloRecording pill;
    pill.meetingExternalId = meetingId;
    if (row != rows.end()) {
        pill.title = row->title;
    } else {
        // A meeting without a row keeps the title already on the pill, so losing its row does not
        // rename it mid-recording.
        pill.title = showsPill ? shown->get<HaloRecording>()->title : "Recording";
    }
    const auto reasons = panel.reasons();
    pill.silentChannel = silentChannel(reasons);
    pill.degradedReason = degradedReason(reasons);
    if (meetingId) {
        pill.acknowledgedAt = model_.acknowledgedAt(*meetingId);
        pill.platform = model_.callPlatform(*meetingId);
    }
    // An equal pill is not assigned again, since each assignment is reported as a change of the
    // surface.
    if (shown == HaloSurface(pill))
        return;
    model_.setHaloSurface(HaloSurface(std::move(pill)));
}

}  // namespace ruzovired
