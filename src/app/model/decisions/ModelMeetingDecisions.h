#pragma once

#include "model/decisions/MeetingDecisionsModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the meeting decisions change it: its answers, consent question and published
// meetings, its arming and rows, its notification coordinator and its recording start. Main thread
// only; the model owns it and outlives it.
class ModelMeetingDecisions final : public MeetingDecisionsModel {
  public:
    explicit ModelMeetingDecisions(MenuBarModel& model) : model_(model) {}

    ConsentDecisions& consentDecisions() override;
    const std::optional<RuzoviredMeeting>& pendingConsent() const override;
    void setPendingConsent(std::optional<RuzoviredMeeting> meeting) override;
    const std::optional<std::string>& recordingMeetingId() const override;
    const std::optional<std::string>& startingMeetingId() const override;
    void setStartingMeetingId(std::string meetingExternalId) override;
    bool isRecorded(const std::string& meetingExternalId) const override;
    void setLastError(std::string sentence) override;
    bool killSwitchOn() const override;
    double pollClockSkew() const override;
    std::optional<std::string> nextMeetingExternalId() const override;
    const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const override;
    void rearm() override;
    void reshapeRows() override;
    bool hasPoller() const override;
    void settlePromptsAsSkipped(const std::string& meetingExternalId, Done then) override;
    void forgetPromptDecision(const std::string& meetingExternalId, Done then) override;
    bool hasUsableAuthorization(const std::string& meetingExternalId) const override;
    void mintAndStart(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion, Instant decidedAt,
                      bool askIfUndecided) override;
    void refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                  std::function<void(bool refused)> then) override;
    void startRecording(const RuzoviredMeeting& meeting) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
