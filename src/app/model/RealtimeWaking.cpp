/*
 * Builds the production wake signal from its wiring and wraps it behind the RealtimeWaking
 * interface. The factory does not start the signal; its caller must call start.
 */
#include "model/RealtimeWaking.h"

#include "support/SystemMonotonicClock.h"

namespace ruzovired {

RealtimeWaking::Factory RealtimeWakeSignalWaking::factory() {
    return [](const RealtimeWiring& wiring, Callback onSubscribed,
              Callback onPing) -> std::shared_ptr<RealtimeWaking> {
        auto signal = std::make_unique<RealtimeWakeSignal>(
            RealtimeWakeSignal::Configuration{wiring.socketURL, 25.0}, wiring.connect, wiring.credentials,
            std::move(onSubscribed), std::move(onPing), nullptr, RealtimeWakeSignal::Jitter{},
            std::make_shared<SystemMonotonicClock>());
        // The wrapper becomes the signal's sole owner, so the signal lives until the last holder
        // releases the wrapper.
        return std::make_shared<RealtimeWakeSignalWaking>(std::move(signal));
    };
}

}  // namespace ruzovired
