#pragma once

#include "model/reminders/ReminderInputs.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the pre-meeting reminders read it: the last poll, the pre-meeting check,
// the keyring's access token and the build's renewal, the promoted and the recorded meeting, and
// its upload re-drive and notices queue. Main thread only; the model owns it and outlives it.
class ModelReminderInputs final : public ReminderInputs {
  public:
    explicit ModelReminderInputs(MenuBarModel& model) : model_(model) {}

    std::optional<RuzoviredMeeting> polledMeeting(const std::string& meetingExternalId) const override;
    PreMeetingCheckResult preMeetingCheck(const std::optional<RuzoviredMeeting>& meeting) const override;
    std::optional<Instant> accessTokenExpiry() const override;
    std::function<void()> accessTokenRenewal() const override;
    bool clientTooOld() const override;
    bool stillToRemind(const std::string& meetingExternalId) const override;
    void redriveUploadsAhead() override;
    Executor& noticeQueue() override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
