#pragma once

#include <functional>

#include "capture/CaptureStatus.h"

namespace ruzovired {

// Something that reports capture statuses to one observer: the microphone recorder and the device
// watcher.
class CaptureStatusSource {
  public:
    using StatusObserver = std::function<void(const CaptureStatus&)>;

    virtual ~CaptureStatusSource() = default;
    // Replaces the observer (one at a time); an empty function removes it. The observer is called
    // on the source's own thread, with no lock of the source held.
    virtual void observeStatus(StatusObserver observer) = 0;
};

}  // namespace ruzovired
