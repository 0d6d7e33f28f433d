/*
 * Declares the adapter that gives the arming passes their view of the central model through the
 * ArmingPassModel interface. It keeps no state beyond a reference to the model, so what a pass
 * stores through one method and reads through another has to live outside this class. The methods
 * fall into reads of the poll, the recorded meetings and the published rows, writes that put a
 * pass's results back, and calls that set off the prompts, reminders, health and Halo work.
 */
#pragma once

#include "model/arming/ArmingPassModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the arming passes see it: the last poll and the published rows, the recorded
// and armed meetings, the prompts' coordinator, the promoted meeting, the flows each pass ends in and
// what the pre-meeting check reads. Main thread only; the model owns it and outlives it.
class ModelArmingPass final : public ArmingPassModel {
  public:
    explicit ModelArmingPass(MenuBarModel& model) : model_(model) {}

    // Hands out a reference, so a caller that needs the list after a later keepPolledMeetings has
    // to copy it first.
    const std::vector<RuzoviredMeeting>& polledMeetings() const override;
    void keepPolledMeetings(std::vector<RuzoviredMeeting> meetings) override;
    std::optional<MeetingPoller::PollSnapshot> lastPollSnapshot() const override;
    void followClockSkew(double seconds) override;
    void refreshRecordedMeetings() override;
    const std::set<std::string>& recordedMeetingIds() const override;
    std::set<std::string> willRecordIds(Instant now) override;
    void reconcileArmedStarts(Instant now) override;
    std::optional<std::string> recordingMeetingId() const override;
    std::optional<std::string> startingMeetingId() const override;
    void settlePrompts(std::vector<RuzoviredMeeting> listed, Instant now, bool recordingEnabled,
                       std::set<std::string> settled) override;
    std::vector<UpcomingMeetingRow> upcomingRows(const std::vector<RuzoviredMeeting>& listed, Instant now,
                                                 const std::set<std::string>& armed) override;
    void publishRows(std::vector<UpcomingMeetingRow> rows) override;
    // Returned by value: changing the result leaves the published rows alone until it is given
    // back through publishRows.
    std::vector<UpcomingMeetingRow> publishedRows() const override;
    MeetingStartPolicy meetingStartPolicy() const override;
    void skipMeeting(const RuzoviredMeeting& meeting) override;
    std::optional<std::string> promotedMeetingId() const override;
    void setPromotedMeetingId(std::optional<std::string> meetingExternalId) override;
    bool asksMicrophoneAhead() const override;
    void followReminders(const std::optional<UpcomingMeetingRow>& target, Instant now,
                         const CheckSupplier& check) override;
    void followHealth(Instant now, bool promoted, const CheckReference& check) override;
    void updateHaloSurface(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                           const CheckSupplier& check) override;
    void announceStuckUploads() override;
    std::shared_ptr<const PermissionInspector> permissions() const override;
    bool isPaired() const override;
    bool sessionExpired() const override;
    bool killSwitchOn() const override;
    RecordingsFolder recordingsFolder() const override;
    bool notificationsGranted() const override;
    std::shared_ptr<ConsentStoring> consentStore() const override;
    void refuseStart(const std::string& sentence, const std::vector<HealthReason>& reasons) override;

  private:
    // A reference member does not pass constness on, so even the const methods here can reach
    // non-const operations of the model.
    MenuBarModel& model_;
};

}  // namespace ruzovired
