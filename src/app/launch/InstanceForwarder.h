#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ruzovired {

// A later launch's side of the instance socket: hands its URLs to the running instance and waits
// for the answer. Blocking, on the calling thread; uses no Qt, so it runs before any Qt object.
namespace InstanceForwarder {

// Generous: the hand-over carries the sign-in's callback, which is lost when this launch gives up,
// and the running instance answers from its main thread, which a loaded machine can hold for seconds.
inline constexpr std::chrono::milliseconds answerLimit{30000};

// Connects (trying again while the running instance is not listening yet), sends the URLs (only the
// sendable ones, at most 16) and waits for "ok"; true when it came within the limit. The limit
// covers the whole exchange.
bool forward(const std::filesystem::path& socket, const std::vector<std::string>& urls,
             std::chrono::milliseconds limit = answerLimit);

}  // namespace InstanceForwarder

}  // namespace ruzovired
