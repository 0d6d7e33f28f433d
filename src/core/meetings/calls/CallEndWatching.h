#pragma once

namespace ruzovired {

// Watches, during a recording, whether the call's far side is still there to be heard.
class CallEndWatching {
  public:
    enum class FarSide {
        expected,     // the call is held, or was released less than a minute before the last look
        notExpected,  // no call, released long enough ago, or silent ever since its release
        unknown,      // not watching, or the last look at audio activity was unreadable
    };

    virtual ~CallEndWatching() = default;
    // Begins a new watch, forgetting the previous call.
    virtual void start() = 0;
    // Stops watching and forgets the call.
    virtual void stop() = 0;
    virtual FarSide farSide() const = 0;
};

}  // namespace ruzovired
