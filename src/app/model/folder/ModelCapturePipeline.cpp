/*
 * Answers the folder flow's questions from the central model's session and server stack, looked up
 * afresh on each call, so no state is kept here that a rebuild could leave stale.
 */
#include "model/folder/ModelCapturePipeline.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/services/ServerStack.h"
#include "storage/RecordingStore.h"

namespace ruzovired {

bool ModelCapturePipeline::recordingRuns() const {
    const auto& session = model_.recordingSession();
    return session && session->isRunning();
}

bool ModelCapturePipeline::uploadsInFlight() const {
    return model_.flowMap().serverStack().uploadsInFlight();
}

std::optional<std::filesystem::path> ModelCapturePipeline::storeRoot() const {
    if (!model_.env() || !model_.flowMap().serverStack().recordingStore())
        return std::nullopt;
    return model_.flowMap().serverStack().recordingStore()->rootURL();
}

void ModelCapturePipeline::stopCapturePipeline() {
    model_.flowMap().serverStack().stopCapturePipeline();
}

void ModelCapturePipeline::rebuildCapturePipeline() {
    // Checked before the stop: without a configuration nothing could be started again, so the
    // running pipeline is left as it is.
    if (!model_.env())
        return;
    model_.flowMap().serverStack().stopCapturePipeline();
    model_.flowMap().serverStack().startConsentAndCapture(*model_.env());
}

}  // namespace ruzovired
