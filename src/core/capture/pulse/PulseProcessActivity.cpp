#include "capture/pulse/PulseProcessActivity.h"

#include <fmt/format.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"

namespace ruzovired {
namespace {

// A stream its application runs, and that names the application.
bool isRunning(const pulse::ClientStreamEntry& stream) {
    return !stream.corked && !stream.identity.empty();
}

}  // namespace

PulseProcessActivity::PulseProcessActivity(std::optional<std::string> serverAddress)
    : connection_("process-activity", std::move(serverAddress)) {}

void PulseProcessActivity::logFailureOnce(std::string_view read, const CaptureCoreError& error) {
    {
        std::lock_guard guard(lock_);
        if (std::exchange(loggedFailure_, true)) {
            return;
        }
    }
    log_.error(fmt::format("process activity read failed ({}): {}", read, error.description()));
}

std::set<std::string> PulseProcessActivity::activeOutputBundleIDs() {
    std::set<std::string> ids;
    try {
        for (const auto& stream : pulse::sinkInputs(connection_)) {
            if (isRunning(stream)) {
                ids.insert(stream.identity);
            }
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("sink inputs", error);
        return {};
    }
    return ids;
}

std::set<std::string> PulseProcessActivity::activeInputBundleIDs() {
    return readActiveInputBundleIDs().value_or(std::set<std::string>{});
}

// The detector asks every few seconds while the application otherwise sleeps, and most of the time
// nothing records: the sources (to tell a monitor from a microphone) are asked for only when a
// running stream needs them, so an idle check is one round trip. They are asked each time, not
// kept: a server may give a removed source's index to a new one.
std::optional<std::set<std::string>> PulseProcessActivity::readActiveInputBundleIDs() {
    std::vector<pulse::ClientStreamEntry> running;
    try {
        for (auto& stream : pulse::sourceOutputs(connection_)) {
            if (isRunning(stream)) {
                running.push_back(std::move(stream));
            }
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("source outputs", error);
        return std::nullopt;
    }
    std::set<std::string> ids;
    if (running.empty()) {
        return ids;
    }
    std::set<std::uint32_t> monitors;
    try {
        for (const auto& source : pulse::sources(connection_)) {
            if (source.isMonitor()) {
                monitors.insert(source.index);
            }
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("sources", error);
        return std::nullopt;
    }
    for (const auto& stream : running) {
        // Recording an output's monitor captures what plays, not what a microphone hears.
        if (monitors.count(stream.deviceIndex) == 0) {
            ids.insert(stream.identity);
        }
    }
    return ids;
}

}  // namespace ruzovired
