#pragma once

#include "model/halo/UnplannedCallModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the unplanned-call flow sees it: the Halo's surface, `lastError`, what
// refuses an ad-hoc recording, the promoted meeting and its nudge's answers, the server's clock,
// the call behind an ad-hoc meeting and that meeting's start. Main thread only; the model owns it
// and outlives it.
class ModelUnplannedCalls final : public UnplannedCallModel {
  public:
    explicit ModelUnplannedCalls(MenuBarModel& model) : model_(model) {}

    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;
    void showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) override;
    void syncHaloClassify() override;
    void setLastError(std::optional<std::string> sentence) override;
    bool recordingStartsOrRuns() const override;
    bool killSwitchOn() const override;
    bool clientTooOld() const override;
    bool mayMintAdhoc() const override;
    std::optional<RuzoviredIdentity> signedInIdentity() const override;
    std::optional<std::string> promotedMeetingId() const override;
    bool nudgeAnswered(const std::string& meetingExternalId) const override;
    void markNudgeAnswered(const std::string& meetingExternalId) override;
    void noteMeetingJoined(const std::string& meetingExternalId) override;
    std::optional<HaloConsent> nextMeetingConsent() const override;
    Instant serverNow() const override;
    void rememberCallPlatform(const std::string& meetingExternalId,
                              std::optional<ConferencingPlatform> platform) override;
    void startAdhocRecording(const RuzoviredMeeting& meeting) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
