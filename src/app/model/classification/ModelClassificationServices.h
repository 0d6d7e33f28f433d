#pragma once

#include "model/classification/ClassificationServices.h"

namespace ruzovired {

class CentralModelFlows;
class MenuBarModel;

// The central model as the classification of an ad-hoc recording sees it: its published card and
// error, the clients, stores and identity of its build, its task table and owed requests, and the
// panel and acknowledgement the card's start is read from. Main thread only; the model owns it and
// outlives it.
class ModelClassificationServices final : public ClassificationServices {
  public:
    // The flows are the model's own, through which the Halo follows the card.
    ModelClassificationServices(MenuBarModel& model, std::shared_ptr<CentralModelFlows> flows)
        : model_(model), flows_(std::move(flows)) {}

    std::shared_ptr<ClassifyCard> pendingCard() const override;
    void publishCard(std::shared_ptr<ClassifyCard> card) override;
    void showError(const std::string& sentence) override;
    std::shared_ptr<RuzoviredDealsClient> dealsClient() const override;
    std::shared_ptr<AdhocMeetingClient> adhocClient() const override;
    std::shared_ptr<AdhocOwedDrain> owedDrain() const override;
    std::shared_ptr<AuthorizationClient> authorizationClient() const override;
    PairingIdentity identity() const override;
    std::shared_ptr<RecordingStore> recordingStore() const override;
    std::shared_ptr<ElectionLoop> electionLoop() const override;
    Uuid track(std::function<void(std::stop_token)> work, std::function<void()> then) override;
    void oweAdhoc(const std::string& externalId, AdhocOwedAction action) override;
    std::optional<Uuid> retireAdhocMeeting(const std::string& externalId, AdhocOwedAction action,
                                           OnAttempts onAttempts) override;
    std::optional<Instant> acknowledgedAt(const std::string& meetingExternalId) const override;
    PanelState panel() const override;

  private:
    MenuBarModel& model_;
    std::shared_ptr<CentralModelFlows> flows_;
};

}  // namespace ruzovired
