/*
 * Answers the retry's questions by asking the model's current server stack on each call; nothing
 * is cached, so a later call may see another stack.
 */
#include "model/uploads/ModelUploadServices.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<RecordingStore> ModelUploadServices::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

std::shared_ptr<AuthorizationStore> ModelUploadServices::authorizations() const {
    return model_.flowMap().serverStack().authorizations();
}

// Tells only that an election loop exists, not that it is busy with an item.
bool ModelUploadServices::electionRuns() const {
    return model_.flowMap().serverStack().electionLoop() != nullptr;
}

UploadRetryServices::RemintAuthorization ModelUploadServices::remintAuthorization() const {
    return model_.flowMap().serverStack().remintAuthorization();
}

void ModelUploadServices::startElection(const Uuid& itemId) {
    model_.flowMap().serverStack().startElectionTask(itemId);
}

}  // namespace ruzovired
