/*
 * Keeps the model's copies of the saved preferences, its pending automatic stop and its last
 * polled meetings in step with what depends on them. Flows read the copies, so a saved change
 * reaches them through settingsDidChange without another load.
 */
#include <chrono>

#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/halo/RecordingPill.h"
#include "settings/HaloFeatures.h"
#include "settings/UserDefaults.h"
#include "support/Executor.h"

namespace ruzovired {

void MenuBarModel::Parts::loadSettingsCopies() {
    const RuzoviredSettings settings =
        deps_.defaults ? RuzoviredSettings::load(*deps_.defaults) : RuzoviredSettings{};
    showElapsed_ = settings.showElapsed;
    meetingStartPolicy_ = settings.meetingStartPolicy;
    stopAtMeetingEnd_ = settings.stopAtMeetingEnd;
    notifyUpcoming_ = settings.notifyUpcoming;
    stuckNotices_.setEnabled(settings.notifyStuck);
    // Read here but not in settingsDidChange, so a change of this switch waits for the next load.
    // Without a defaults store it is false.
    haloPauseEnabled_ = deps_.defaults && HaloFeatures::isPauseEnabled(*deps_.defaults);
}

void MenuBarModel::settingsDidChange(const RuzoviredSettings& settings) {
    setShowElapsed(settings.showElapsed);
    // Follows setShowElapsed, so the pill syncs against the new value.
    parts_->recordingPill_->syncLive();
    parts_->meetingStartPolicy_ = settings.meetingStartPolicy;
    parts_->stopAtMeetingEnd_ = settings.stopAtMeetingEnd;
    parts_->notifyUpcoming_ = settings.notifyUpcoming;
    parts_->stuckNotices_.setEnabled(settings.notifyStuck);
    emit settingsChanged(settings);
}

// Only a real change moves the deadline: writing the same stop again keeps the window it had.
void MenuBarModel::setPendingAutoStop(std::optional<RecordingAutoStop> value) {
    if (parts_->pendingAutoStop_ == value)
        return;
    parts_->pendingAutoStop_ = std::move(value);
    if (!parts_->pendingAutoStop_) {
        setPendingAutoStopDeadline(std::nullopt);
        return;
    }
    // The cast turns fractional seconds into whole clock ticks, dropping any remainder.
    setPendingAutoStopDeadline(parts_->deps_.now() +
                               std::chrono::duration_cast<Instant::duration>(
                                   std::chrono::duration<double>(AutoStopFlow::undoSeconds)));
}

void MenuBarModel::setLastPolledMeetings(std::vector<RuzoviredMeeting> meetings) {
    parts_->lastPolledMeetings_ = std::move(meetings);
    std::vector<HaloCallDetectionSnapshot::MeetingTimes> times;
    for (const auto& meeting : parts_->lastPolledMeetings_) {
        // A meeting without a start is left out of the snapshot but stays in lastPolledMeetings_;
        // a missing end is passed on as it is.
        if (meeting.startsAt)
            times.push_back({*meeting.startsAt, meeting.endsAt});
    }
    parts_->haloCallSnapshot_->setCalendarMeetings(std::move(times));
}

}  // namespace ruzovired
