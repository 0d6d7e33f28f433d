#include <chrono>

#include "halo/live/HaloLiveValues.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "settings/HaloFeatures.h"
#include "settings/UserDefaults.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

void MenuBarModel::Parts::loadSettingsCopies() {
    const RuzoviredSettings settings =
        deps_.defaults ? RuzoviredSettings::load(*deps_.defaults) : RuzoviredSettings{};
    showElapsed_ = settings.showElapsed;
    meetingStartPolicyNever_ = settings.meetingStartPolicy == MeetingStartPolicy::never;
    stopAtMeetingEnd_ = settings.stopAtMeetingEnd;
    notifyUpcoming_ = settings.notifyUpcoming;
    stuckNotices_.setEnabled(settings.notifyStuck);
    haloPauseEnabled_ = deps_.defaults && HaloFeatures::isPauseEnabled(*deps_.defaults);
}

void MenuBarModel::settingsDidChange(const RuzoviredSettings& settings) {
    setShowElapsed(settings.showElapsed);
    syncHaloLive();
    parts_->meetingStartPolicyNever_ = settings.meetingStartPolicy == MeetingStartPolicy::never;
    parts_->stopAtMeetingEnd_ = settings.stopAtMeetingEnd;
    parts_->notifyUpcoming_ = settings.notifyUpcoming;
    parts_->stuckNotices_.setEnabled(settings.notifyStuck);
    if (hookInstalledOrLogged(haloSettingsDidChange, "the Halo's settings update"))
        haloSettingsDidChange(settings);
}

std::optional<int> MenuBarModel::displayedElapsedSeconds() const {
    if (!parts_->showElapsed_)
        return std::nullopt;
    return panel_.elapsedSeconds();
}

void MenuBarModel::syncHaloLive() {
    const bool paused = std::holds_alternative<PanelState::Paused>(panel_.kind);
    haloLive_->update(displayedElapsedSeconds(), parts_->meters_, paused);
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
    setPendingAutoStopDeadline(parts_->deps_.now() + std::chrono::duration_cast<Instant::duration>(
                                                         std::chrono::duration<double>(autoStopUndoSeconds)));
}

void MenuBarModel::setLastPolledMeetings(std::vector<RuzoviredMeeting> meetings) {
    parts_->lastPolledMeetings_ = std::move(meetings);
    std::vector<HaloCallDetectionSnapshot::MeetingTimes> times;
    for (const auto& meeting : parts_->lastPolledMeetings_) {
        if (meeting.startsAt)
            times.push_back({*meeting.startsAt, meeting.endsAt});
    }
    parts_->haloCallSnapshot_->setCalendarMeetings(std::move(times));
}

}  // namespace ruzovired
