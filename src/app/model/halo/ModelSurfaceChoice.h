#pragma once

#include "model/halo/SurfaceChoiceModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the Halo's surface choice sees it: the published surface, the candidates
// of the nudge, consent gate, sign-in card and onboarding, the waiting classify card, the health
// and the pre-meeting check, what decides the what's-new note, the stuck uploads and the stored
// answers. Main thread only; the model owns it and outlives it.
class ModelSurfaceChoice final : public SurfaceChoiceModel {
  public:
    explicit ModelSurfaceChoice(MenuBarModel& model) : model_(model) {}

    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;
    std::optional<HaloNudge> nudgeCandidate(Instant now,
                                            const std::optional<UpcomingMeetingRow>& promoted) const override;
    bool nudgeAnswered(const std::string& meetingExternalId) const override;
    void markCallAnswered(const Uuid& callId) override;
    void stopPreRoll() override;
    bool chosenMeetingIsStillOnOffer(const std::string& meetingExternalId) const override;
    std::shared_ptr<ClassifyCard> pendingClassification() const override;
    void dropPendingClassification() override;
    std::optional<RuzoviredMeeting> pendingConsent() const override;
    std::optional<std::string> consentGateEscapedId() const override;
    void syncConsentGate() override;
    bool signInCardWanted() const override;
    void syncSignIn() override;
    std::optional<HaloOnboarding> advancedOnboarding() override;
    std::optional<RecordingHealthState> healthState() const override;
    PreMeetingCheckResult armingCheck() const override;
    std::optional<std::string> updateNoteVersion() const override;
    bool firstRunIsComplete() const override;
    bool isPaired() const override;
    bool hasRecordings() const override;
    bool recordingRuns() const override;
    std::vector<UpcomingMeetingRow> meetingRows() const override;
    std::vector<LibraryRow> stuckUploadRows() const override;
    std::optional<ConsentDecision> storedDecision(const std::string& meetingExternalId) const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
