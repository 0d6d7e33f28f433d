/*
 * Gives the pipeline's questions and commands a narrow way into the model, which keeps all the
 * state.
 */
#include "model/ModelCapturePipeline.h"

#include "model/MenuBarModel.h"
#include "storage/RecordingStore.h"

namespace ruzovired {

bool ModelCapturePipeline::recordingRuns() const {
    const auto& session = model_.recordingSession();
    return session && session->isRunning();
}

bool ModelCapturePipeline::uploadsInFlight() const {
    return model_.uploadsInFlight();
}

std::optional<std::filesystem::path> ModelCapturePipeline::storeRoot() const {
    if (!model_.env() || !model_.recordingStore())
        return std::nullopt;
    return model_.recordingStore()->rootURL();
}

void ModelCapturePipeline::stopCapturePipeline() {
    model_.stopCapturePipeline();
}

void ModelCapturePipeline::rebuildCapturePipeline() {
    if (!model_.env())
        return;
    // The stop comes first because startConsentAndCapture replaces members, such as the stop
    // source, through which the old services are ended.
    model_.stopCapturePipeline();
    model_.startConsentAndCapture(*model_.env());
}

}  // namespace ruzovired
