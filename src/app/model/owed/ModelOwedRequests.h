#pragma once

#include "model/owed/OwedRequestsModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the owed requests read it: its server clients, its keyring's identity, the
// recording stop's owed revocations and the loops of its build. Main thread only; the model owns it
// and outlives it.
class ModelOwedRequests final : public OwedRequestsModel {
  public:
    explicit ModelOwedRequests(MenuBarModel& model) : model_(model) {}

    std::shared_ptr<AdhocMeetingClient> adhocClient() const override;
    std::shared_ptr<AuthorizationClient> authorizationClient() const override;
    PairingIdentity pairingIdentity() const override;
    bool takeDiscardRevocation(const std::string& externalId) override;
    std::stop_token pipelineStop() const override;
    std::shared_future<void> reportReplay() const override;
    std::shared_ptr<RevocationSyncLoop> revocationSyncLoop() const override;
    std::shared_ptr<TranscriptDeliveryLoop> transcriptDeliveryLoop() const override;
    std::shared_ptr<UploadOutcomeSweep> uploadOutcomeSweep() const override;
    std::shared_ptr<ElectionLoop> electionLoop() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
