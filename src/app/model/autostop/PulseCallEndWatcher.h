#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace ruzovired {

class CallEndWatcher;

// The call-end watcher over the sound server's clients, read on the watcher's own queue, with the
// system's capture clock. The application's own streams carry its identifier and are never taken
// for the call. Any thread; throws nothing.
std::shared_ptr<CallEndWatcher> makePulseCallEndWatcher(
    std::function<std::optional<double>()> themSilentSeconds);

}  // namespace ruzovired
