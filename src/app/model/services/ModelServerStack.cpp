/*
 * Forwards each request of the server stack to the part of the central model that carries it out:
 * the folder flow, the credentials, polling, the owed requests or call detection. It holds no
 * state beyond the model reference, so every call acts on the model as it is then. Most calls
 * finish on the spot; the announcer instead returns a function that runs later and from another
 * thread.
 */
#include "model/services/ModelServerStack.h"

#include "consent/AdhocOwedDrain.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/menu/StatusMenuFlow.h"
#include "support/Executor.h"

namespace ruzovired {

std::filesystem::path ModelServerStack::stateRoot() const {
    return model_.flowMap().recordingsFolderFlow().stateRoot();
}

std::shared_ptr<RecordingStore> ModelServerStack::openRecordingStore() {
    // The second argument says whether a session exists at all, running or not, which is a wider
    // condition than the one recordingRuns tests.
    return ModelInternals::of(model_).folder_->openStore(
        ModelInternals::of(model_).deps_.makeKeyStore(),
        ModelInternals::of(model_).recordingSession_ != nullptr);
}

std::shared_ptr<TokenRefresher> ModelServerStack::makeRefresher(const AppEnvironment& env) {
    return ModelInternals::of(model_).credentials_->makeRefresher(env);
}

std::function<std::optional<std::filesystem::path>()> ModelServerStack::audioRootNow() const {
    return ModelInternals::of(model_).folder_->audioRootNow();
}

// The session may be absent before the first build, so it is tested before it is asked; no session
// counts as not running.
bool ModelServerStack::recordingRuns() const {
    return ModelInternals::of(model_).recordingSession_ &&
           ModelInternals::of(model_).recordingSession_->isRunning();
}

void ModelServerStack::setRecordingSession(std::shared_ptr<CaptureSessionControl> session) {
    model_.setRecordingSession(std::move(session));
}

void ModelServerStack::startPolling(std::shared_ptr<OrvikAPIClient> client, const std::filesystem::path& root,
                                    std::optional<RealtimeWiring> realtime) {
    ModelInternals::of(model_).polling_->start(std::move(client), root, std::move(realtime));
}

void ModelServerStack::stopPolling() {
    ModelInternals::of(model_).polling_->stop();
}

void ModelServerStack::setOwedDrain(std::shared_ptr<AdhocOwedDrain> drain) {
    ModelInternals::of(model_).owed_->setDrain(std::move(drain));
}

void ModelServerStack::startTrackedTask(std::function<void(std::stop_token)> work) {
    ModelInternals::of(model_).owed_->startTrackedTask(std::move(work), {});
}

void ModelServerStack::cancelTrackedTasks() {
    ModelInternals::of(model_).owed_->cancelTasks();
}

void ModelServerStack::setCallDetectionPaired(bool paired) {
    ModelInternals::of(model_).haloCallSnapshot_->setPaired(paired);
}

// The feed's thread only hands the notice over; placing it never holds the feed up.
std::function<void(const RevocationSyncLoop::Notice&)> ModelServerStack::transcriptRevokedAnnouncer() {
    // The executor is captured by value so the feed's thread need not touch the model to reach it.
    // The QPointer turns null when the model is destroyed, and it is tested on the main thread,
    // where a notice that arrives too late is dropped.
    return [self = QPointer<MenuBarModel>(&model_),
            main = ModelInternals::of(model_).deps_.mainExecutor](const RevocationSyncLoop::Notice& notice) {
        main->post([self, notice] {
            if (self)
                self->statusMenu().announceTranscriptRevoked(notice);
        });
    };
}

}  // namespace ruzovired
