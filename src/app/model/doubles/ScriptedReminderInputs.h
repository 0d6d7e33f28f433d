#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "model/reminders/ReminderInputs.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired {

// The pre-meeting reminders' inputs as a test sets them: the meetings of the poll, one check for
// every meeting, the token's expiry and its renewal, the meetings still to remind of; counts the
// upload re-drives and queues the notices on a manual executor. Test thread only.
class ScriptedReminderInputs final : public ReminderInputs {
  public:
    std::map<std::string, RuzoviredMeeting> polled;
    PreMeetingCheckResult check = PreMeetingCheckResult::evaluate({});
    std::optional<Instant> expiry;
    std::function<void()> renewal;
    bool tooOld = false;
    std::set<std::string> toRemind;
    int redrives = 0;
    std::shared_ptr<ManualExecutor> notices = std::make_shared<ManualExecutor>();

    std::optional<RuzoviredMeeting> polledMeeting(const std::string& meetingExternalId) const override;
    PreMeetingCheckResult preMeetingCheck(const std::optional<RuzoviredMeeting>& meeting) const override;
    std::optional<Instant> accessTokenExpiry() const override { return expiry; }
    std::function<void()> accessTokenRenewal() const override { return renewal; }
    bool clientTooOld() const override { return tooOld; }
    bool stillToRemind(const std::string& meetingExternalId) const override {
        return toRemind.contains(meetingExternalId);
    }
    void redriveUploadsAhead() override { ++redrives; }
    Executor& noticeQueue() override { return *notices; }
};

}  // namespace ruzovired
