#include "model/ModelUploadServices.h"

#include "model/MenuBarModel.h"

namespace ruzovired {

std::shared_ptr<RecordingStore> ModelUploadServices::recordingStore() const {
    return model_.recordingStore();
}

std::shared_ptr<AuthorizationStore> ModelUploadServices::authorizations() const {
    return model_.authorizations();
}

bool ModelUploadServices::electionRuns() const {
    return model_.electionLoop() != nullptr;
}

UploadRetryServices::RemintAuthorization ModelUploadServices::remintAuthorization() const {
    return model_.remintAuthorization();
}

void ModelUploadServices::startElection(const Uuid& itemId) {
    model_.startElectionTask(itemId);
}

}  // namespace ruzovired
