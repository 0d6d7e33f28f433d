#include "capture/pulse/PulseProcessActivity.h"

#include <fmt/format.h>

#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"

namespace ruzovired {
namespace {

void addRunning(std::set<std::string>& ids, const pulse::ClientStreamEntry& stream) {
    if (!stream.corked && !stream.identity.empty()) {
        ids.insert(stream.identity);
    }
}

}  // namespace

PulseProcessActivity::PulseProcessActivity(std::optional<std::string> serverAddress)
    : connection_("process-activity", std::move(serverAddress)) {}

void PulseProcessActivity::logFailureOnce(std::string_view read, int status) {
    {
        std::lock_guard guard(lock_);
        if (std::exchange(loggedFailure_, true)) {
            return;
        }
    }
    log_.error(fmt::format("process activity read failed ({}): OSStatus {}", read, status));
}

std::set<std::string> PulseProcessActivity::activeOutputBundleIDs() {
    std::set<std::string> ids;
    try {
        for (const auto& stream : pulse::sinkInputs(connection_)) {
            addRunning(ids, stream);
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("sink inputs", error.status());
        return {};
    }
    return ids;
}

std::set<std::string> PulseProcessActivity::activeInputBundleIDs() {
    return readActiveInputBundleIDs().value_or(std::set<std::string>{});
}

std::optional<std::set<std::string>> PulseProcessActivity::readActiveInputBundleIDs() {
    std::vector<pulse::ClientStreamEntry> streams;
    std::set<std::uint32_t> monitors;
    try {
        streams = pulse::sourceOutputs(connection_);
    } catch (const CaptureCoreError& error) {
        logFailureOnce("source outputs", error.status());
        return std::nullopt;
    }
    try {
        for (const auto& source : pulse::sources(connection_)) {
            if (source.isMonitor()) {
                monitors.insert(source.index);
            }
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("sources", error.status());
        return std::nullopt;
    }
    std::set<std::string> ids;
    for (const auto& stream : streams) {
        // Recording an output's monitor captures what plays, not what a microphone hears.
        if (monitors.count(stream.deviceIndex) == 0) {
            addRunning(ids, stream);
        }
    }
    return ids;
}

}  // namespace ruzovired
