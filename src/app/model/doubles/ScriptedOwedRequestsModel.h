#pragma once

#include <future>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "model/owed/OwedRequestsModel.h"

namespace ruzovired {

// The owed requests' view of the model as a test sets it: the clients it answers with (none unless
// set), the meetings whose stop owes a revocation (each taken once, every question noted), and the
// build's stop. The pass after a poll is not scripted: its loops are none. Test thread only.
class ScriptedOwedRequestsModel final : public OwedRequestsModel {
  public:
    std::shared_ptr<AdhocMeetingClient> client;
    std::shared_ptr<AuthorizationClient> authorization;
    std::set<std::string> owedRevocations;
    std::vector<std::string> revocationQuestions;
    std::stop_source pipeline;

    std::shared_ptr<AdhocMeetingClient> adhocClient() const override { return client; }
    std::shared_ptr<AuthorizationClient> authorizationClient() const override { return authorization; }
    PairingIdentity pairingIdentity() const override { return PairingIdentity::unknown(); }
    bool takeDiscardRevocation(const std::string& externalId) override {
        revocationQuestions.push_back(externalId);
        return owedRevocations.erase(externalId) > 0;
    }
    std::stop_token pipelineStop() const override { return pipeline.get_token(); }
    std::shared_future<void> reportReplay() const override { return {}; }
    std::shared_ptr<RevocationSyncLoop> revocationSyncLoop() const override { return nullptr; }
    std::shared_ptr<TranscriptDeliveryLoop> transcriptDeliveryLoop() const override { return nullptr; }
    std::shared_ptr<UploadOutcomeSweep> uploadOutcomeSweep() const override { return nullptr; }
    std::shared_ptr<ElectionLoop> electionLoop() const override { return nullptr; }
};

}  // namespace ruzovired
