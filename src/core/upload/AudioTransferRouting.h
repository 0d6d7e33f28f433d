#pragma once

#include <memory>

#include "upload/BackgroundAudioTransfer.h"
#include "upload/ForegroundAudioTransfer.h"
#include "upload/RoutedAudioTransfer.h"

// The process-wide transports, each built on first use (thread-safe) and kept for the life of the
// process: the foreground transport, the background one on the upload agent, and the routed
// transport over both that the uploader is given.
namespace ruzovired::audio_transfer_routing {

std::shared_ptr<ForegroundAudioTransfer> foreground();
std::shared_ptr<BackgroundAudioTransfer> background();
std::shared_ptr<RoutedAudioTransfer> shared();

}  // namespace ruzovired::audio_transfer_routing
