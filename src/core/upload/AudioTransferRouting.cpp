/*
 * Builds the process's audio transports as function-local statics, so that construction waits for
 * the first call and every later call returns the same object.
 */
#include "upload/AudioTransferRouting.h"

#include "support/SystemMonotonicClock.h"
#include "support/SystemSleeper.h"

namespace ruzovired::audio_transfer_routing {

std::shared_ptr<ForegroundAudioTransfer> foreground() {
    static const auto instance = std::make_shared<ForegroundAudioTransfer>(
        CurlPutRunner::Options{std::make_shared<SystemMonotonicClock>(), std::make_shared<SystemSleeper>()});
    return instance;
}

std::shared_ptr<BackgroundAudioTransfer> background() {
    // The lambda fills in the options within the static's single initialization.
    static const auto instance = [] {
        BackgroundAudioTransfer::Options options;
        options.sleeper = std::make_shared<SystemSleeper>();
        return std::make_shared<BackgroundAudioTransfer>(std::move(options));
    }();
    return instance;
}

std::shared_ptr<RoutedAudioTransfer> shared() {
    // Going through the two accessors makes the routed transport share their instances instead of
    // owning separate ones.
    static const auto instance = std::make_shared<RoutedAudioTransfer>(foreground(), background());
    return instance;
}

}  // namespace ruzovired::audio_transfer_routing
