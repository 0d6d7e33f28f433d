#pragma once

#include "model/arming/ArmedStartModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the armed starts see it: the last poll, the stored answers, the recorded
// meetings, the meeting under way, the poll's clock, the refusals and the recording's start. Main
// thread only; the model owns it and outlives it.
class ModelArmedStarts final : public ArmedStartModel {
  public:
    explicit ModelArmedStarts(MenuBarModel& model) : model_(model) {}

    const std::vector<RuzoviredMeeting>& polledMeetings() const override;
    std::optional<ConsentDecision> decision(const std::string& meetingExternalId) override;
    void refreshRecordedMeetings() override;
    bool wasRecorded(const std::string& meetingExternalId) const override;
    std::optional<std::string> recordingMeetingId() const override;
    std::optional<std::string> startingMeetingId() const override;
    Instant pollClockNow() const override;
    bool killSwitchOn() const override;
    bool clientTooOld() const override;
    void refuseStart(const std::string& sentence, const std::vector<HealthReason>& reasons) override;
    void startArmedRecording(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                             Instant decidedAt) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
