#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "capture/permissions/PermissionGrants.h"
#include "health/HealthReason.h"
#include "menubar/HaloMenuStatus.h"

namespace ruzovired {

class CentralModelFlows;
class EventLogRelay;
class Executor;
class PermissionGrantsModel;
class PermissionInspector;

// The microphone, call-audio and notification grants: read on a worker (the sound server may be slow
// to reach) and published on the main thread, each read followed by exactly one onboarding sync;
// asked for on a worker, then read again through the model's operations; and the desktop settings
// that fix a missing grant. Lives on the main thread, owned through a shared pointer by the central
// model; answers posted back after the flow is gone do nothing. Throws std::invalid_argument without
// the executors, the model's operations or the event log; past that it never throws.
class PermissionGrantsFlow final : public std::enable_shared_from_this<PermissionGrantsFlow> {
  public:
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        // Reads the grants again after a request, and says whether notices can be placed.
        std::shared_ptr<CentralModelFlows> flows;
        std::shared_ptr<EventLogRelay> eventLog;
        // Nothing counts as nothing granted.
        std::shared_ptr<const PermissionInspector> inspector;
        // The requests and the sound settings; nothing: none can be asked for.
        std::optional<PermissionGrants> grants;
        // Asks for call-audio capture and answers whether it is granted; nothing: the sound
        // server's request.
        std::function<bool()> systemAudioRequest;
    };

    // The model must outlive the flow.
    PermissionGrantsFlow(Dependencies dependencies, PermissionGrantsModel& model);

    // Sets the microphone and call-audio grants, and the notification authorization once notices
    // can be placed, in that order.
    void read();
    void grantMicrophone();
    void grantSystemAudio(bool openSettingsWhenRefused);
    // Any reason without a settings pane is logged.
    void openSettings(HealthReason reason) const;
    HaloMenuStatus::SettingsPages settingsPages() const;
    // Records the grants as they stand in the event log, read on a worker.
    void logGrants() const;
    bool canAsk() const { return deps_.grants.has_value(); }

  private:
    void readAgainOnMain(std::function<void()> request) const;

    Dependencies deps_;
    PermissionGrantsModel& model_;
};

}  // namespace ruzovired
