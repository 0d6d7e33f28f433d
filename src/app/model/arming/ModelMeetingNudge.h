#pragma once

#include "model/arming/MeetingNudgeModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the meeting nudge sees it: the health, the last poll and its clock, the
// signed-in user, the checklist, the Halo's surface, the consent gate, the next meeting and the
// browser. Main thread only; the model owns it and outlives it.
class ModelMeetingNudge final : public MeetingNudgeModel {
  public:
    explicit ModelMeetingNudge(MenuBarModel& model) : model_(model) {}

    bool healthArmed() const override;
    const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const override;
    double pollClockSkew() const override;
    std::optional<RuzoviredIdentity> signedInIdentity() const override;
    std::int64_t checklistOpenCount(const HaloNudge& nudge) const override;
    const std::optional<HaloSurface>& haloSurface() const override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;
    const std::optional<RuzoviredMeeting>& pendingConsent() const override;
    void reopenConsentGate() override;
    std::optional<HaloConsent> nextMeetingConsent() const override;
    void recordNextMeeting() override;
    void stopPreRoll() override;
    void openURL(const std::string& url) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
