/*
 * Ties the `ConsentGateModel` interface to the concrete central model, so that the gate needs to
 * know the interface alone. The object's only state is a reference to that model, and a change
 * made through one method is made on the model itself, not on a copy kept here.
 */
#pragma once

#include "model/recording/ConsentGateModel.h"

namespace ruzovired {

// A forward declaration is enough because the class holds just a reference; the full model header
// is needed only where the methods are defined.
class MenuBarModel;

// The central model as the consent gate reads and changes it: the Halo's surface, the waiting
// meeting, the meetings on offer and the starts of a confirmed one. Main thread only; the model owns
// it and outlives it.
class ModelConsentGate final : public ConsentGateModel {
  public:
    // Only binds the reference and calls nothing on the model.
    explicit ModelConsentGate(MenuBarModel& model) : model_(model) {}

    const std::optional<HaloSurface>& surface() const override;
    void setSurface(std::optional<HaloSurface> surface) override;
    void showSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) override;
    const std::optional<RuzoviredMeeting>& pendingConsent() const override;
    void clearPendingConsent() override;
    bool killSwitchOn() const override;
    const std::optional<std::string>& startingMeetingId() const override;
    void setLastError(std::optional<std::string> sentence) override;
    std::vector<UpcomingMeetingRow> upcomingRows() const override;
    const std::set<std::string>& recordedMeetingIds() const override;
    std::optional<UpcomingMeetingRow> nextMeetingRow() const override;
    // Borrowed pointer, null for an id the model does not find.
    const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const override;
    std::optional<ConsentDecision> consentDecision(const std::string& meetingExternalId) const override;
    std::optional<RuzoviredIdentity> signedInIdentity() const override;
    Instant pollClockNow() const override;
    std::optional<HaloNudge> cornerCard(const std::string& meetingExternalId) const override;
    HaloNudge cornerCardFor(const RuzoviredMeeting& meeting, const std::string& title,
                            Instant now) const override;
    void answerNudge() override;
    void skipMeeting(const RuzoviredMeeting& meeting) override;
    void skipNextMeeting() override;
    void skipConsent() override;
    void unskipMeeting(const std::string& meetingExternalId) override;
    void commitConfirmed(const RuzoviredMeeting& meeting, Instant decidedAt) override;
    void mintAndStart(const RuzoviredMeeting& meeting, Instant decidedAt) override;
    void mintAdhocAndStart(const RuzoviredMeeting& meeting) override;

  private:
    // Not owned, and as a reference it can never be empty or be pointed at another model later.
    MenuBarModel& model_;
};

}  // namespace ruzovired
