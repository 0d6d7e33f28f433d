#pragma once

#include "capture/CaptureStatusSource.h"

namespace ruzovired {

// The device watcher of a running recording: follows the default output device and its format,
// rebuilds the call-audio capture when they change, and reports the outcome as statuses.
class DeviceWatching : public CaptureStatusSource {
  public:
    // Begins following the output device; throws when the default-output listener cannot start.
    // A second call while listening does nothing.
    virtual void startListening() = 0;
    // Stops following; later notifications are ignored.
    virtual void stopListening() = 0;
};

}  // namespace ruzovired
