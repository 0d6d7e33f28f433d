/*
 * Answers the classification flow's requests from the central model. Clients, the recording store
 * and the election loop come from the server stack, while tracked tasks, the drain and retirements
 * go through the owed requests. These are looked up at each call and not cached, so a caller that
 * needs one on a worker takes its shared pointer on the main thread first and captures it.
 */
#include "model/classification/ModelClassificationServices.h"

#include "auth/CredentialStore.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/halo/SurfaceChoice.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<ClassifyCard> ModelClassificationServices::pendingCard() const {
    return model_.pendingClassification();
}

void ModelClassificationServices::publishCard(std::shared_ptr<ClassifyCard> card) {
    // Stored before the sync, so that the Halo follows the new card, or its absence when the
    // pointer is null, and not the previous one.
    model_.setPendingClassification(std::move(card));
    flows_->syncHaloClassify();
}

void ModelClassificationServices::showError(const std::string& sentence) {
    model_.setLastError(sentence);
}

std::shared_ptr<RuzoviredDealsClient> ModelClassificationServices::dealsClient() const {
    return model_.flowMap().serverStack().dealsClient();
}

std::shared_ptr<AdhocMeetingClient> ModelClassificationServices::adhocClient() const {
    return model_.flowMap().serverStack().adhocClient();
}

std::shared_ptr<AdhocOwedDrain> ModelClassificationServices::owedDrain() const {
    return model_.flowMap().owedRequests().drain();
}

std::shared_ptr<AuthorizationClient> ModelClassificationServices::authorizationClient() const {
    return model_.flowMap().serverStack().authorizationClient();
}

PairingIdentity ModelClassificationServices::identity() const {
    const auto& store = model_.credentialStore();
    // Without a credential store the identity is the unknown one, so callers get a value in either
    // case and need no check of their own.
    return store ? PairingIdentity::current(*store) : PairingIdentity::unknown();
}

std::shared_ptr<RecordingStore> ModelClassificationServices::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

std::shared_ptr<ElectionLoop> ModelClassificationServices::electionLoop() const {
    return model_.flowMap().serverStack().electionLoop();
}

Uuid ModelClassificationServices::track(std::function<void(std::stop_token)> work,
                                        std::function<void()> then) {
    // Both halves are handed on unchanged; the check that the classification flow still exists is
    // already inside the `then` it passes.
    return model_.flowMap().owedRequests().startTrackedTask(std::move(work), std::move(then));
}

void ModelClassificationServices::oweAdhoc(const std::string& externalId, AdhocOwedAction action) {
    model_.flowMap().owedRequests().owe(externalId, action);
}

std::optional<Uuid> ModelClassificationServices::retireAdhocMeeting(const std::string& externalId,
                                                                    AdhocOwedAction action,
                                                                    OnAttempts onAttempts) {
    return model_.flowMap().owedRequests().retire(externalId, action, std::move(onAttempts));
}

std::optional<ClassificationServices::Instant> ModelClassificationServices::acknowledgedAt(
    const std::string& meetingExternalId) const {
    return model_.flowMap().haloSurfaceChoice().acknowledgedAt(meetingExternalId);
}

PanelState ModelClassificationServices::panel() const {
    return model_.panel();
}

}  // namespace ruzovired
