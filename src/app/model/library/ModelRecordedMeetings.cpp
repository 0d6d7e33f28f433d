/*
 * Forwards the library's view of the recording store, the pending uploads and the unsendable
 * notice to the central model, holding no copy of them.
 */
#include "model/library/ModelRecordedMeetings.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

// Reached through the server stack at each call; the returned shared pointer keeps the store alive
// for the caller.
std::shared_ptr<RecordingStore> ModelRecordedMeetings::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

const PendingUploadSummary& ModelRecordedMeetings::pendingUploads() const {
    return model_.pendingUploads();
}

void ModelRecordedMeetings::setPendingUploads(PendingUploadSummary summary) {
    model_.setPendingUploads(std::move(summary));
}

const std::optional<LibraryRow>& ModelRecordedMeetings::unsendableNotice() const {
    return model_.unsendableNotice();
}

void ModelRecordedMeetings::setUnsendableNotice(std::optional<LibraryRow> notice) {
    model_.setUnsendableNotice(std::move(notice));
}

}  // namespace ruzovired
