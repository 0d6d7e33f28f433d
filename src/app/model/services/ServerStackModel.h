#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "model/RealtimeWaking.h"
#include "transcripts/RevocationSyncLoop.h"

namespace ruzovired {

class AdhocOwedDrain;
class AppEnvironment;
class CaptureSessionControl;
class OrvikAPIClient;
class RecordingStore;
class TokenRefresher;

// What the server stack reads from the central model and hands back to it: the state folder, the
// recordings folder and its store, the recording session, the pairing's token refresher, the
// polling, the owed requests' drain and tasks, and call detection's pairing. Called on the main
// thread only. `stateRoot`, `openRecordingStore` and `makeRefresher` throw when they cannot answer; nothing
// else throws.
class ServerStackModel {
  public:
    virtual ~ServerStackModel() = default;

    virtual std::filesystem::path stateRoot() const = 0;
    // Opens the store in the recordings folder of this moment.
    virtual std::shared_ptr<RecordingStore> openRecordingStore() = 0;
    virtual std::shared_ptr<TokenRefresher> makeRefresher(const AppEnvironment& env) = 0;
    // The folder the audio lives in, resolved at each call; nothing: a fallback folder.
    virtual std::function<std::optional<std::filesystem::path>()> audioRootNow() const = 0;

    // Whether a recording runs now: its session is then kept across a rebuild.
    virtual bool recordingRuns() const = 0;
    virtual void setRecordingSession(std::shared_ptr<CaptureSessionControl> session) = 0;

    virtual void startPolling(std::shared_ptr<OrvikAPIClient> client, const std::filesystem::path& root,
                              std::optional<RealtimeWiring> realtime) = 0;
    virtual void stopPolling() = 0;

    // Nothing: no drain, the owed requests wait for a client.
    virtual void setOwedDrain(std::shared_ptr<AdhocOwedDrain> drain) = 0;
    virtual void startTrackedTask(std::function<void(std::stop_token)> work) = 0;
    virtual void cancelTrackedTasks() = 0;
    virtual void setCallDetectionPaired(bool paired) = 0;

    // What the revocation feed calls, on its own thread, with a deleted transcript: the model tells
    // the user on the main thread, unless it is gone by then.
    virtual std::function<void(const RevocationSyncLoop::Notice&)> transcriptRevokedAnnouncer() = 0;
};

}  // namespace ruzovired
