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

// The preferences the flows consult are copied once at construction and again after every change
// the Settings save.
void MenuBarModel::loadSettingsCopies() {
    const RuzoviredSettings settings =
        parts_->deps_.defaults ? RuzoviredSettings::load(*parts_->deps_.defaults) : RuzoviredSettings{};
    parts_->showElapsed_ = settings.showElapsed;
    parts_->meetingStartPolicyNever_ = settings.meetingStartPolicy == MeetingStartPolicy::never;
    parts_->stopAtMeetingEnd_ = settings.stopAtMeetingEnd;
    parts_->notifyUpcoming_ = settings.notifyUpcoming;
    parts_->stuckNotices_.setEnabled(settings.notifyStuck);
    parts_->haloPauseEnabled_ =
        parts_->deps_.defaults && HaloFeatures::isPauseEnabled(*parts_->deps_.defaults);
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

// A write that has to stop reaches the flows on the main thread, however late it comes.
void MenuBarModel::installWriteFailureHook(CaptureSessionControl& session) {
    QPointer<MenuBarModel> self(this);
    session.setOnWriteFailureStop([self, main = parts_->deps_.mainExecutor](WriteStopReason reason) {
        main->post([self, reason] {
            if (self)
                self->parts_->deps_.flows->autoStopFullDiskRecording(reason);
        });
    });
}

}  // namespace ruzovired
