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

// Both lists come in one round trip: the detector asks every few seconds, while the application
// otherwise sleeps.
std::optional<std::set<std::string>> PulseProcessActivity::readActiveInputBundleIDs() {
    pulse::RecordStreamsAndSources answer;
    try {
        answer = pulse::recordStreamsAndSources(connection_);
    } catch (const CaptureCoreError& error) {
        logFailureOnce("source outputs", error.status());
        return std::nullopt;
    }
    if (answer.recordStreamsError != 0) {
        logFailureOnce("source outputs", answer.recordStreamsError);
        return std::nullopt;
    }
    if (answer.sourcesError != 0) {
        logFailureOnce("sources", answer.sourcesError);
        return std::nullopt;
    }
    std::set<std::uint32_t> monitors;
    for (const auto& source : answer.sources) {
        if (source.isMonitor()) {
            monitors.insert(source.index);
        }
    }
    std::set<std::string> ids;
    for (const auto& stream : answer.recordStreams) {
        // Recording an output's monitor captures what plays, not what a microphone hears.
        if (monitors.count(stream.deviceIndex) == 0) {
            addRunning(ids, stream);
        }
    }
    return ids;
}

}  // namespace ruzovired
