#pragma once

#include "capture/encoding/AudioChunk.h"

namespace ruzovired {

// A capture source: the microphone or the call audio. It delivers chunks to the engine it is
// attached to, from its own thread, between start() and stop().
class CaptureSource {
  public:
    virtual ~CaptureSource() = default;
    virtual AudioChunk::Channel channel() const = 0;
    // Opens the device and begins delivering; throws when it cannot.
    virtual void start() = 0;
    // Stops delivering and releases the device.
    virtual void stop() = 0;
    // Delivers, before it returns, the audio it has gathered and not yet delivered; the engine asks
    // for it while it still takes chunks, just before it stops. A source that delivers every block
    // as it comes holds nothing back.
    virtual void flush() {}
};

}  // namespace ruzovired
