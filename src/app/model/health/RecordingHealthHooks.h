#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "health/BothSilentEscalation.h"
#include "health/ChannelLevelSnapshot.h"
#include "health/HealthReason.h"
#include "health/RecordingHealthState.h"
#include "health/SilentChannelAlerter.h"
#include "health/VUMeterModel.h"

namespace ruzovired {

class CentralModelFlows;
class EventLogRelay;
class Executor;
class RecordingHealthModel;
class RecordingHealthRuntime;

// What the recording's health sets off in the model: each health state becomes the menu state,
// the panel and the pill, and announces a channel newly silent; the level snapshots feed the panel's
// meters; both channels silent too long place the escalation notice, withdrawn when the session
// ends; a runaway recording is stopped and said so. Also the reasons supplied from outside the
// monitor (the kill switch, an expired sign-in, a missing permission). The runtime calls from its
// tick and capture threads and each hook only posts to the main thread, where the flow lives, owned
// through a shared pointer by the central model; work posted does nothing once the flow is gone.
// Throws std::invalid_argument without the main executor, the worker, the model's operations, the
// event log or the clock; past that it never throws.
class RecordingHealthHooks final : public std::enable_shared_from_this<RecordingHealthHooks> {
  public:
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        // Where the notices are placed, as each blocks on the notification server.
        std::shared_ptr<Executor> background;
        // Stops the runaway recording.
        std::shared_ptr<CentralModelFlows> flows;
        std::shared_ptr<EventLogRelay> eventLog;
        // Nothing: no health is followed and no reason is applied.
        std::shared_ptr<RecordingHealthRuntime> healthRuntime;
        // Seconds of a clock that never goes back, for the level meter.
        std::function<double()> uptimeSeconds;
    };

    // The model must outlive the flow.
    RecordingHealthHooks(Dependencies dependencies, RecordingHealthModel& model);

    // Hands the runtime its hooks and the event log; nothing without a runtime.
    void install();

    void stateDidChange(const RecordingHealthState& state);
    void levelsDidArrive(const ChannelLevelSnapshot& snapshot);
    // Asked at every health state, hooks or not, so a silence that began before the hooks existed is
    // never announced late.
    void announceSilentChannels(const RecordingHealthState& state);
    void announceBothSilence(const BothSilentEscalation& escalation);
    void autoStopRunaway();
    // The kill switch and an expired sign-in, in that order, as the monitor's external reasons.
    void syncExternalReasons();
    // Adds or removes one reason supplied from outside the health monitor.
    void applyReason(HealthReason reason, bool present);

  private:
    void withdrawBothSilentNotices();

    Dependencies deps_;
    RecordingHealthModel& model_;
    SilentChannelAlerter silentChannelAlerter_;
    VUMeterModel vuModel_;
};

}  // namespace ruzovired
