/*
 * Hands the owed requests the clients, loops and stop token of the model's current server stack,
 * looked up anew on each call. The objects come back as shared pointers, so a worker that captured
 * one keeps it alive even if the stack lets go of it. A caller that must know whether an object is
 * still current has to ask again and compare.
 */
#include "model/owed/ModelOwedRequests.h"

#include "auth/CredentialStore.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<AdhocMeetingClient> ModelOwedRequests::adhocClient() const {
    return ModelInternals::of(model_).stack_->adhocClient();
}

std::shared_ptr<AuthorizationClient> ModelOwedRequests::authorizationClient() const {
    return ModelInternals::of(model_).stack_->authorizationClient();
}

PairingIdentity ModelOwedRequests::pairingIdentity() const {
    // With no credential store there is no identity to read, and the unknown identity stands in
    // for it instead of an error.
    const auto& store = model_.credentialStore();
    return store ? PairingIdentity::current(*store) : PairingIdentity::unknown();
}

bool ModelOwedRequests::takeDiscardRevocation(const std::string& externalId) {
    return model_.flowMap().recordingStop().takeDiscardRevocation(externalId);
}

std::stop_token ModelOwedRequests::pipelineStop() const {
    return ModelInternals::of(model_).stack_->pipelineStop();
}

std::shared_future<void> ModelOwedRequests::reportReplay() const {
    return ModelInternals::of(model_).stack_->reportReplay();
}

std::shared_ptr<RevocationSyncLoop> ModelOwedRequests::revocationSyncLoop() const {
    return ModelInternals::of(model_).stack_->revocationSyncLoop();
}

std::shared_ptr<TranscriptDeliveryLoop> ModelOwedRequests::transcriptDeliveryLoop() const {
    return ModelInternals::of(model_).stack_->transcriptDeliveryLoop();
}

std::shared_ptr<UploadOutcomeSweep> ModelOwedRequests::uploadOutcomeSweep() const {
    return ModelInternals::of(model_).stack_->uploadOutcomeSweep();
}

std::shared_ptr<ElectionLoop> ModelOwedRequests::electionLoop() const {
    return ModelInternals::of(model_).stack_->electionLoop();
}

}  // namespace ruzovired
