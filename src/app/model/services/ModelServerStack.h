#pragma once

#include "model/services/ServerStackModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the server stack builds on it: its state folder, recordings folder,
// recording session, pairing, polling, owed requests and call detection. Main thread only; the
// model owns it and outlives it.
class ModelServerStack final : public ServerStackModel {
  public:
    explicit ModelServerStack(MenuBarModel& model) : model_(model) {}

    std::filesystem::path stateRoot() const override;
    std::shared_ptr<RecordingStore> openRecordingStore() override;
    std::shared_ptr<TokenRefresher> makeRefresher(const AppEnvironment& env) override;
    std::function<std::optional<std::filesystem::path>()> audioRootNow() const override;
    bool recordingRuns() const override;
    void setRecordingSession(std::shared_ptr<CaptureSessionControl> session) override;
    void startPolling(std::shared_ptr<OrvikAPIClient> client, const std::filesystem::path& root,
                      std::optional<RealtimeWiring> realtime) override;
    void stopPolling() override;
    void setOwedDrain(std::shared_ptr<AdhocOwedDrain> drain) override;
    void startTrackedTask(std::function<void(std::stop_token)> work) override;
    void cancelTrackedTasks() override;
    void setCallDetectionPaired(bool paired) override;
    std::function<void(const RevocationSyncLoop::Notice&)> transcriptRevokedAnnouncer() override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
