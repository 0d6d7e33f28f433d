/*
 * Answers the upload retry's questions and starts its elections by forwarding to the model's
 * server stack, which is looked up afresh on each call so that no store is cached here.
 */
#include "model/ModelUploadServices.h"

#include "model/MenuBarModel.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<RecordingStore> ModelUploadServices::recordingStore() const {
    return model_.serverStack().recordingStore();
}

std::shared_ptr<AuthorizationStore> ModelUploadServices::authorizations() const {
    return model_.serverStack().authorizations();
}

// Derived from whether the loop object exists: a null loop means no election runs.
bool ModelUploadServices::electionRuns() const {
    return model_.serverStack().electionLoop() != nullptr;
}

UploadRetryServices::RemintAuthorization ModelUploadServices::remintAuthorization() const {
    return model_.serverStack().remintAuthorization();
}

void ModelUploadServices::startElection(const Uuid& itemId) {
    model_.serverStack().startElectionTask(itemId);
}

}  // namespace ruzovired
