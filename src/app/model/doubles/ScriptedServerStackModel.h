#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "model/CaptureSessionControl.h"
#include "model/services/ServerStackModel.h"

namespace ruzovired {

// The model a server stack builds on, as a test sets it: the state folder, the store it opens (or
// the failure it throws), the refresher it makes, whether a recording runs, and every operation
// noted in order ("start polling", "owed drain", "call detection paired", ...). The polling client,
// the session, the drain and the tracked tasks are kept for the test to look at. Test thread only.
class ScriptedServerStackModel final : public ServerStackModel {
  public:
    std::filesystem::path root;
    // Nothing: opening the store throws.
    std::function<std::shared_ptr<RecordingStore>()> openStore;
    // Nothing: no refresher, which no API client is built without.
    std::function<std::shared_ptr<TokenRefresher>()> refresher = [] { return nullptr; };
    bool recording = false;
    std::vector<std::string> calls;
    std::shared_ptr<CaptureSessionControl> session;
    std::shared_ptr<OrvikAPIClient> pollClient;
    std::optional<RealtimeWiring> realtime;
    std::shared_ptr<AdhocOwedDrain> drain;
    std::optional<bool> callDetectionPaired;
    std::vector<std::function<void(std::stop_token)>> trackedTasks;
    std::vector<RevocationSyncLoop::Notice> revokedNotices;

    std::filesystem::path stateRoot() const override { return root; }
    std::shared_ptr<RecordingStore> openRecordingStore() override {
        calls.emplace_back("open store");
        if (!openStore)
            throw std::runtime_error("no store for the test");
        return openStore();
    }
    std::shared_ptr<TokenRefresher> makeRefresher(const AppEnvironment&) override { return refresher(); }
    std::function<std::optional<std::filesystem::path>()> audioRootNow() const override {
        return [root = root] { return std::optional<std::filesystem::path>(root); };
    }
    bool recordingRuns() const override { return recording; }
    void setRecordingSession(std::shared_ptr<CaptureSessionControl> made) override {
        calls.emplace_back("set session");
        session = std::move(made);
    }
    void startPolling(std::shared_ptr<OrvikAPIClient> client, const std::filesystem::path&,
                      std::optional<RealtimeWiring> wiring) override {
        calls.emplace_back("start polling");
        pollClient = std::move(client);
        realtime = std::move(wiring);
    }
    void stopPolling() override { calls.emplace_back("stop polling"); }
    void setOwedDrain(std::shared_ptr<AdhocOwedDrain> made) override {
        calls.emplace_back(made ? "owed drain" : "no owed drain");
        drain = std::move(made);
    }
    void startTrackedTask(std::function<void(std::stop_token)> work) override {
        calls.emplace_back("tracked task");
        trackedTasks.push_back(std::move(work));
    }
    void cancelTrackedTasks() override { calls.emplace_back("cancel tracked tasks"); }
    void setCallDetectionPaired(bool paired) override {
        calls.emplace_back(paired ? "call detection paired" : "call detection unpaired");
        callDetectionPaired = paired;
    }
    std::function<void(const RevocationSyncLoop::Notice&)> transcriptRevokedAnnouncer() override {
        return [this](const RevocationSyncLoop::Notice& notice) { revokedNotices.push_back(notice); };
    }
};

}  // namespace ruzovired
